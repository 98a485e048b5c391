#pragma once
// What the CGATS and Argyll readers share: located samples from data rows, the
// patch a row names, and the averaging path each usage takes with or without
// device values.

#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shared::readeraveraging {

using ReadingOf = std::function<std::optional<CIELab>(const std::vector<std::string>& row)>;

// One sample per row that gives a reading, named from the column at
// nameIndex (white space and quotes trimmed); readIndex is the row's position,
// rows without a reading counting too.
std::vector<LocatedLabSample> locatedSamples(const std::vector<std::vector<std::string>>& rows, int nameIndex,
                                             const ReadingOf& readingOf);

// The patch a data row names for the user: its SAMPLE_ID column, else its
// name column (trimmed as a sample name); empty when it has neither.
std::string patchOfRow(const std::vector<std::string>& row, int idIndex, int nameIndex);

// A data row that gave no reading, as the averaging needs it: its name and
// place in the block, and the device value it still gives.
struct SkippedRow {
  ReplicateGrouping::Gap gap;
  std::optional<int> device;
};

// The skipped rows of a block: each row of data.unreadRows in order, then
// `missing` patches that a cut file lacks after its last line (placed after
// the block's `rows` rows, without names or device values).
std::vector<SkippedRow> skippedRows(const MeasurementData& data, std::size_t begin,
                                    const std::vector<std::vector<std::string>>& rows, int nameIndex,
                                    const std::function<std::optional<int>(const std::vector<std::string>&)>& deviceOf,
                                    std::size_t missing = 0);

// averagedMeasurements for Correction, v3MultiChannelLinearization and
// v3Encoded from the reader's device and located samples; Correction without
// device values may leave the readings pending. Other usages are the
// readers' own. Returns whether the usage was one of these.
// A skipped row whose step keeps other readings (replicates, or another row
// of its device value) moves no step; one that is the only reading of its
// step, or whose step cannot be told, is marked stepLost, and stepsLost is
// raised. For the usages that take every reading as it stands (all but the
// calibration target), every skipped row is such a row.
bool averageWithNamesOrDevices(MeasurementData& data, bool hasDeviceValues,
                               const std::vector<SkippedRow>& skipped = {});

// What a reader tells of a block that does not match its NUMBER_OF_SETS, in
// the words both readers use: lines past the count before END_DATA (a
// sentence of its own), and a block cut or short of it (following the file's
// name: "is cut short: ...").
std::string linesPastCountNote(std::int64_t count, std::size_t extra);
std::string shortBlockText(std::int64_t count, std::size_t held, std::size_t readings, bool ended);

}  // namespace shared::readeraveraging
