#pragma once
#include "platform/core/Error.hpp"
#include "shared/measurement/UnreadRow.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The tool's one entry into the shared measurement readers: the first
// non-blank line picks the format, the reader runs in the correction usage,
// and only lightness comes back, per patch (reading order) and per step.
namespace MeasurementReader {

enum class Format { cgats, argyllTI3, dataTool, velinorLab, spyderPrint, stepWedgeTool };

// The display name ("CGATS", "Argyll .ti3", ...).
std::string_view rawValue(Format format);
std::optional<Format> formatFromRawValue(std::string_view raw);

struct Readings {
  Format format;
  std::vector<double> perPatch;
  std::vector<double> perStep;
  // The patch number the file gives each per-patch reading (its SAMPLE_ID,
  // else a SAMPLE_NAME or SAMPLE_LOC that is a whole number), in the same
  // order; none unless every reading has one.
  std::optional<std::vector<std::int64_t>> patchNumbers;
  // Where each per-patch reading stands (.ti3 and CGATS): its line in the
  // file, counted from 1, and the patch as the file names it (empty when it
  // names none); empty lists for the other formats.
  std::vector<std::size_t> perPatchLines;
  std::vector<std::string> perPatchNames;
  // The field list of a .ti3 or CGATS data block, as written.
  std::vector<std::string> fields;
  // What the reader left out (.ti3 and CGATS): the rows without a reading,
  // and why the file gave none at all, said after the file's name.
  std::vector<shared::UnreadRow> unreadRows;
  std::optional<std::string> unreadableReason;
};

class ReadError : public platform::Error {
 public:
  enum class Kind { unrecognized, empty };
  static ReadError unrecognized(const std::string& firstLine);
  static ReadError empty();
  Kind kind() const { return kind_; }
  // unrecognized: at most the first 60 characters of the line.
  const std::string& firstLine() const { return firstLine_; }

 private:
  ReadError(Kind kind, std::string firstLine, const std::string& message)
      : platform::Error(message), kind_(kind), firstLine_(std::move(firstLine)) {}
  Kind kind_;
  std::string firstLine_;
};

// Throws ReadError.
Format format(const std::vector<std::string>& lines);
// Throws ReadError from detection only; a reader that cannot parse complains
// through the hook and leaves its lists short.
Readings read(const std::vector<std::string>& lines);

}  // namespace MeasurementReader
}  // namespace tool
