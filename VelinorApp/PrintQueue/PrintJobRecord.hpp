#pragma once
#include "shared/database/SQLRow.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One jobs row as the job queries read it, with the linked client's columns
// and the image count. The decoder takes each field only from a column of
// its own kind; anything else reads as the field's default, so one decoder
// serves every query whatever subset of columns it names.
struct PrintJobRecord {
  using Bytes = std::vector<std::uint8_t>;

  std::optional<std::int64_t> id;
  std::chrono::system_clock::time_point createdAt{};
  std::string sourceApp;
  std::optional<std::string> jobName;
  std::optional<std::string> clientName;
  std::optional<std::string> notes;
  std::string status = "done";
  std::optional<std::int64_t> queueOrder;
  std::optional<std::string> failedReason;
  std::optional<std::string> paperSize;
  std::optional<std::string> mediaName;
  std::optional<std::string> quality;
  std::optional<std::string> qtrCurve;
  std::optional<std::string> outputMode;
  std::optional<std::string> profile;
  std::optional<std::string> intent;
  std::optional<Bytes> vendorBlob;
  std::optional<std::chrono::system_clock::time_point> blobVerifiedAt;
  std::optional<Bytes> sheetThumbnail;
  bool isFavorite = false;
  std::int64_t colorLabel = 0;
  std::int64_t imageCount = 0;
  std::optional<std::string> clientEmail;
  std::optional<std::string> clientFirstName;
  std::optional<std::string> clientLastName;
  std::optional<std::string> renderState;
  std::optional<std::string> renderStreamPath;
  std::optional<std::string> renderKey;
  std::optional<std::string> renderError;

  PrintJobRecord() = default;
  explicit PrintJobRecord(const shared::SQLRow& row);
  // The same, taking the row's texts and bytes instead of copying them.
  explicit PrintJobRecord(shared::SQLRow&& row);

  friend bool operator==(const PrintJobRecord&, const PrintJobRecord&) = default;
};

// Finds a query's columns once, then decodes its rows by position, with the
// same rules as the row constructors.
class PrintJobRecordDecoder {
 public:
  static constexpr std::size_t fieldCount = 29;
  // A name given twice is read from its later column, as a row keeps it.
  explicit PrintJobRecordDecoder(const std::vector<std::string>& columns);
  // Takes the row's texts and bytes instead of copying them.
  PrintJobRecord decode(std::vector<shared::SQLValue>& values) const;

 private:
  std::array<int, fieldCount> positions_{};  // -1 where the query lacks the column
};

// A stored REAL date; a value the clock cannot hold (or NaN) reads as 1970.
std::chrono::system_clock::time_point storedDate(double secondsSince1970);

}  // namespace app
