#pragma once
#include "shared/calibration/VLNCalibrationPatchTable.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/measurement/CalibrationTargetDecoding.hpp"
#include "shared/measurement/LocatedLabSample.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/SorvaneDNTargetRamps.hpp"

#include "platform/core/Error.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Reading a measurement's located samples as the printed SorvaneDN target:
// match them to the reference's cells, build the patch table and turn it into
// the centre, border and top ramps.
namespace shared::SorvaneDNTargetGrouping {

using Mapping = SorvaneDNTargetMapping;
using GridPosition = VLNCalibrationTargetReference::GridPosition;

class GroupingError : public platform::Error {
 public:
  enum class Kind { wrongPatchCount, gridNamesIncomplete, adapterFailed };
  static GroupingError wrongPatchCount(std::int64_t found, std::int64_t expected);
  static GroupingError gridNamesIncomplete(std::int64_t missing);
  static GroupingError adapterFailed(const std::string& description);
  Kind kind() const { return kind_; }
  std::int64_t found = 0, expected = 0, missing = 0;

 private:
  GroupingError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
};

// A cell name (one ASCII letter row, a 1-based column; white space, quotes
// and case forgiven) to its grid position; none outside the grid.
std::optional<GridPosition> gridPosition(
    const std::string& name, const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1());

// Every sample by its name, each cell once, as many as the reference has patches.
std::optional<std::unordered_map<GridPosition, CIELab>> gridPositions(const std::vector<LocatedLabSample>& samples,
                                                                      const VLNCalibrationTargetReference& reference);

bool looksLikeTarget(const std::vector<LocatedLabSample>& samples,
                     const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1());

// Throws GroupingError; other errors pass through.
SorvaneDNTargetRamps group(const std::vector<LocatedLabSample>& samples,
                           const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1(),
                           VLNCalibrationPatchTable::Source source = VLNCalibrationPatchTable::Source::spectrophotometer,
                           std::chrono::system_clock::time_point capturedAt = std::chrono::system_clock::now());

// Reads the reader's located samples as the built-in target; the outcome is in
// its calibrationTargetRamps (and averagedMeasurements) or
// calibrationTargetGroupingError. Never throws.
void apply(MeasurementData& data, CalibrationTargetDecoding& decoding);
template <typename Reader>
void apply(Reader& reader) {
  apply(static_cast<MeasurementData&>(reader), static_cast<CalibrationTargetDecoding&>(reader));
}

}  // namespace shared::SorvaneDNTargetGrouping
