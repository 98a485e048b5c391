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

// The skipped rows of a block: each row of data.unreadRows in order (found
// among `rows` by data.dataRowLines), then `missing` patches that a cut file
// lacks after its last line (placed after the block's rows, without names or
// device values).
std::vector<SkippedRow> skippedRows(const MeasurementData& data, const std::vector<std::vector<std::string>>& rows,
                                    int nameIndex,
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

// What a reader tells of a block that does not match its NUMBER_OF_SETS,
// following the file's name ("is cut short: ...").
std::string shortBlockText(std::int64_t count, std::size_t held, std::size_t readings, bool ended);

// Why a field list without LAB_L gives no reading, following the file's
// name: XYZ readings (Argyll's default), or no L*a*b* at all.
std::string noLabFieldReason(const std::vector<std::string>& fields);

// The column device values come from, to name them as the file writes them.
struct DeviceColumn {
  std::string name;
  bool blackInk = false;  // the file gives 100 - device (GRAY_K)
  bool percent = false;   // percentage patch names
  std::string valueText(long long device) const;
};

// Steps are spaced evenly between the first and the last reading, so each
// device value must stand at its even place. None when every one does;
// otherwise what is wrong, following "has": the even places between the
// lowest and the highest value that have no reading, or (uneven) values
// that do not step evenly at all. Time grows with the number of values, not
// with their size.
struct DevicesOff {
  std::string what;
  bool uneven = false;
};
std::optional<DevicesOff> devicesOffTheirSteps(const std::vector<int>& devices, const DeviceColumn& column);

// For Correction with device values, where no skipped row has lost a step
// already: sets stepsOffTheirDevices when a device value has no reading or
// the values do not step evenly.
void tellStepsOffTheirDevices(MeasurementData& data, const DeviceColumn& column);

// The lines of a data block: from the line after BEGIN_DATA to END_DATA or,
// without END_DATA, to the last line that is not blank.
struct BlockLines {
  std::size_t lines = 0;
  // The lines that are not blank, counted from the block's first line.
  std::vector<std::size_t> filled;
  // How many of them give a reading.
  std::size_t readings = 0;
  bool ended = false;
};

// The lines a block's rows are, for its NUMBER_OF_SETS, where it is not cut
// before its count (the reader's own case): a refusal (following the file's
// name) or a note where the count disagrees with the rows.
struct BlockRows {
  std::vector<std::size_t> rows;
  std::optional<std::string> refusal;
  std::optional<std::string> note;
};

// Where the lines that are not blank are exactly the count, blank lines are
// no rows; where blank lines are needed to reach it, they keep their places
// as rows without a reading. A count smaller than the rows, or larger than
// the block, cannot say which rows are the sheet's and is refused, unless
// `placedByDevice`: every row of an ended block that is not blank has a
// device value at its even step, so each is read at its own.
BlockRows rowsForCount(const BlockLines& block, std::int64_t count, bool placedByDevice, const std::string& column);

// Whether every line of the block that is not blank has a device value
// (`deviceAt` its line, counted from the block's first), and the values tell
// steps apart (at least three), each at its even step.
bool placedByDevice(const BlockLines& block, const std::function<std::optional<int>(std::size_t line)>& deviceAt);

}  // namespace shared::readeraveraging
