#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The print history as a ".sorvanehistory" file: JSON with the jobs, their
// images, client details, thumbnails and print tickets, and the user's
// colour-label names. No database ids travel; images are referenced by path.
struct PrintJobArchive {
  using Bytes = std::vector<std::uint8_t>;
  using Date = std::chrono::system_clock::time_point;

  struct ArchivedImage {
    std::string filePath;
    std::optional<std::string> contentHash;
    double x = 0, y = 0, w = 0, h = 0;
    double marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
    std::optional<double> scale;
    std::string markStyle = "none";
    std::optional<Bytes> placement;
    std::optional<Bytes> thumbnail;
    friend bool operator==(const ArchivedImage&, const ArchivedImage&) = default;
  };

  struct ArchivedJob {
    Date createdAt{};
    std::string sourceApp;
    std::optional<std::string> jobName, notes;
    std::string status;
    std::optional<std::string> paperSize, mediaName, quality, qtrCurve, outputMode, profile, intent;
    std::optional<Bytes> vendorBlob, sheetThumbnail;
    std::optional<bool> isFavorite;
    std::optional<std::int64_t> colorLabel;
    std::optional<std::string> clientName, clientFirstName, clientLastName, clientBusiness, clientEmail, clientPhone,
        clientAddress;
    std::vector<ArchivedImage> images;
    friend bool operator==(const ArchivedJob&, const ArchivedJob&) = default;
  };

  static constexpr std::int64_t currentFormatVersion = 1;

  std::int64_t formatVersion = currentFormatVersion;
  Date exportedAt{};
  std::string exportedBy;
  std::vector<ArchivedJob> jobs;
  std::optional<std::map<std::string, std::string>> colorLabelNames;

  // Pretty-printed, keys sorted, absent optionals left out, dates as
  // "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in UTC (milliseconds truncated), bytes as
  // standard base64.
  std::string encoded() const;
  // The strict reader: not JSON, a missing required key, a wrong type, a
  // date in another form or bad base64 throw platform::DecodingError naming
  // the key. Unknown keys are ignored; null means absent.
  static PrintJobArchive decode(const std::string& text);

  static std::string formatDate(Date date);
  static std::optional<Date> parseDate(const std::string& text);

  friend bool operator==(const PrintJobArchive&, const PrintJobArchive&) = default;
};

}  // namespace app
