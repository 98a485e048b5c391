#pragma once
// What the CGATS and Argyll readers share: located samples from data rows, the
// patch a row names, and the averaging path each usage takes with or without
// device values.

#include "shared/measurement/MeasurementData.hpp"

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

// averagedMeasurements for Correction, v3MultiChannelLinearization and
// v3Encoded from the reader's device and located samples; Correction without
// device values may leave the readings pending. Other usages are the
// readers' own. Returns whether the usage was one of these.
bool averageWithNamesOrDevices(MeasurementData& data, bool hasDeviceValues);

}  // namespace shared::readeraveraging
