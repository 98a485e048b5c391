#pragma once
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include "platform/core/Error.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// Why a chart reference file could not be used; what() is the sentence shown.
class ChartReferenceFileError : public platform::Error {
 public:
  enum class Kind { unreadable, noDataFormat, noPatchNameColumn, noDeviceColumn, noPatches };
  static ChartReferenceFileError unreadable(const std::string& reason);
  static ChartReferenceFileError noDataFormat();
  static ChartReferenceFileError noPatchNameColumn();
  static ChartReferenceFileError noDeviceColumn();
  static ChartReferenceFileError noPatches();
  Kind kind() const { return kind_; }
  std::string reason;  // unreadable only

 private:
  ChartReferenceFileError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
};

// A CGATS-style chart reference (Argyll .ti1/.ti2, CGATS reference files): the
// device value each patch name was printed with, in the file's own scale.
struct ChartReferenceFile {
  struct Coverage {
    int matched = 0;
    int unmatched = 0;
    bool isComplete() const { return matched > 0 && unmatched == 0; }
    // One sentence for the user.
    std::string summary() const;
  };

  std::map<std::string, int> deviceByName;
  std::optional<std::string> descriptor;
  std::string deviceColumn;  // "RGB_R", "GRAY" or "GRAY_K" (read as 100 - K)
  bool isCalibrationTarget = false;

  ChartReferenceFile(std::map<std::string, int> deviceByName, std::optional<std::string> descriptor,
                     std::string deviceColumn, bool isCalibrationTarget);
  // Parses the text of a reference file. Throws ChartReferenceFileError.
  explicit ChartReferenceFile(std::string_view text);

  // Reads a file as text (UTF-8, else ISO Latin 1) and parses it. Throws
  // ChartReferenceFileError (unreadable when the file cannot be read).
  static ChartReferenceFile load(const std::filesystem::path& url);
  // The extensions the open panel offers: txt, ti1, ti2, cgats, cie, csv.
  static const std::vector<std::string>& openableTypes();

  // Splits at spaces and tabs outside double quotes; quotes stay in the token.
  static std::vector<std::string> tokenize(std::string_view line);
  // Names A1...Z<n> for the patches of the first 26 rows, valued by their dv8.
  static std::map<std::string, int> calibrationTargetDeviceByName(const VLNCalibrationTargetReference& reference);
  static bool matchesCalibrationTarget(const std::map<std::string, int>& deviceByName);
  // The built-in calibration target's reference (8-bit values under "RGB_R").
  static const ChartReferenceFile& builtInCalibrationTarget();

  int distinctDeviceValues() const;
  // Not empty and no value above 100.
  bool looksLikePercentScale() const;
  Coverage coverage(const std::vector<LocatedLabSample>& samples) const;
};

}  // namespace shared
