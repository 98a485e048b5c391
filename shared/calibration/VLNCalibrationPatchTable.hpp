#pragma once
#include "platform/core/Error.hpp"
#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/calibration/VLNCalibrationPatchRole.hpp"
#include "shared/calibration/VLNCalibrationTargetReadResult.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/measurement/CIELab.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// The measured patches of one calibration target, from one capture or merged
// over several, with where they came from. Stored as a ".vlnmeas" JSON file.
class VLNCalibrationPatchTable {
 public:
  enum class Source { flatbedScan, cameraStill, merged, spectrophotometer };

  struct Entry {
    std::int64_t id = 0;
    std::int64_t row = 0;
    std::int64_t col = 0;
    VLNCalibrationPatchRole role = VLNCalibrationPatchRole::center;
    double percent = 0;
    std::int64_t dv8 = 255;
    CIELab lab;
    std::vector<double> rgb;  // empty when the values came as Lab
    double shotSpreadL = 0;
    std::int64_t shotCount = 1;

    Entry() = default;
    Entry(std::int64_t id, std::int64_t row, std::int64_t col, VLNCalibrationPatchRole role, double percent,
          std::int64_t dv8, CIELab lab, std::vector<double> rgb, double shotSpreadL = 0, std::int64_t shotCount = 1)
        : id(id), row(row), col(col), role(role), percent(percent), dv8(dv8), lab(lab), rgb(std::move(rgb)),
          shotSpreadL(shotSpreadL), shotCount(shotCount) {}
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // A file written by a newer version.
  class LoadError : public platform::Error {
   public:
    enum class Kind { futureFormat };
    LoadError(std::int64_t found, std::int64_t supported);
    Kind kind() const { return Kind::futureFormat; }
    std::int64_t found, supported;
  };

  class MergeError : public platform::Error {
   public:
    enum class Kind { mismatchedTargets, nothingToMerge, mismatchedPatchSets };
    static MergeError mismatchedTargets(const std::string& firstName, const std::string& otherName);
    static MergeError nothingToMerge();
    static MergeError mismatchedPatchSets();
    Kind kind() const { return kind_; }
    std::string firstName, otherName;

   private:
    MergeError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
  };

  class SampleOrderError : public platform::Error {
   public:
    // inconsistentReference: the reference has no columns or two patches in one
    // cell, so sample order cannot be matched to it.
    enum class Kind { wrongCount, inconsistentReference };
    static SampleOrderError wrongCount(std::int64_t expected, std::int64_t found);
    static SampleOrderError inconsistentReference();
    Kind kind() const { return kind_; }
    std::int64_t expected = 0, found = 0;

   private:
    SampleOrderError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
  };

  using Clock = std::chrono::system_clock;

  static constexpr std::int64_t currentFormatVersion = 1;
  static constexpr const char* fileExtension = "vlnmeas";

  std::int64_t formatVersion = currentFormatVersion;
  std::string targetName;
  std::int64_t targetVersion = VLNCalTargetV1::builtInTargetVersion;
  std::int64_t referenceFormatVersion = VLNCalTargetV1::referenceFormatVersion;
  Source source = Source::spectrophotometer;
  Clock::time_point capturedAt;
  std::int64_t shotCount = 1;
  std::vector<std::string> notes;
  std::vector<Entry> entries;

  VLNCalibrationPatchTable() = default;
  VLNCalibrationPatchTable(std::string targetName, std::int64_t targetVersion, std::int64_t referenceFormatVersion,
                           Source source, Clock::time_point capturedAt, std::int64_t shotCount,
                           std::vector<std::string> notes, std::vector<Entry> entries,
                           std::int64_t formatVersion = currentFormatVersion);

  // A single capture from a target read: the read's warnings, then extraNotes.
  static VLNCalibrationPatchTable fromReadResult(const VLNCalibrationTargetReadResult& readResult, Source source,
                                                 Clock::time_point capturedAt = Clock::now(),
                                                 std::int64_t targetVersion = VLNCalTargetV1::builtInTargetVersion,
                                                 std::int64_t referenceFormatVersion = VLNCalTargetV1::referenceFormatVersion,
                                                 const std::vector<std::string>& extraNotes = {});
  // A single capture from Lab values in the row-major order of the reference's
  // grid; entries come out sorted by patch id. Throws SampleOrderError.
  static VLNCalibrationPatchTable fromSampleIDOrderedLab(
      const std::vector<CIELab>& sampleIDOrderedLab,
      const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1(),
      Source source = Source::spectrophotometer, Clock::time_point capturedAt = Clock::now(),
      const std::vector<std::string>& notes = {});

  // Merges captures of one target patch by patch (medians, with the spread
  // between shots). Throws MergeError; one table comes back unchanged.
  static VLNCalibrationPatchTable merged(const std::vector<VLNCalibrationPatchTable>& tables,
                                         Clock::time_point capturedAt = Clock::now());

  std::optional<Entry> entry(std::int64_t id) const;
  std::vector<Entry> entriesRole(VLNCalibrationPatchRole role) const;

  // The file contents: indented JSON with sorted keys. Throws platform::Error
  // when a value is not a finite number (JSON has no form for it).
  std::vector<std::uint8_t> jsonData() const;
  // Throws platform::DecodingError for anything that does not decode, and
  // LoadError for a format newer than this build reads.
  static VLNCalibrationPatchTable fromJsonData(const std::vector<std::uint8_t>& jsonData);

  friend bool operator==(const VLNCalibrationPatchTable&, const VLNCalibrationPatchTable&) = default;
};

std::string textForm(VLNCalibrationPatchTable::Source source);
std::optional<VLNCalibrationPatchTable::Source> patchTableSourceFromText(std::string_view text);

}  // namespace shared
