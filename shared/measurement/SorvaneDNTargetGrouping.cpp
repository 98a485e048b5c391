/*
 * Matches a chart measurement to the cells of a calibration target and turns it into tone ramps.
 * group first insists on the exact patch count, then places the samples by cell name; if one name
 * fails, all of them are placed by reading order instead. The filled cells become a patch table in
 * the reference's patch order, and the ramp adapter derives the centre, border and top ramps from
 * it. Failures travel as exceptions up to apply, which stores their text in the decoding.
 */
#include "shared/measurement/SorvaneDNTargetGrouping.hpp"

#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/calibration/VLNCalibrationRampAdapter.hpp"
#include "shared/measurement/MeasurementText.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace shared::SorvaneDNTargetGrouping {

// The counts are kept as numbers beside the text. Each factory sets only the fields of its own
// kind; the others stay 0.
GroupingError GroupingError::wrongPatchCount(std::int64_t found, std::int64_t expected) {
  GroupingError error(Kind::wrongPatchCount,
                      "This measurement has " + std::to_string(found) + " patches; the calibration target has " +
                          std::to_string(expected) +
                          ". Either it is a measurement of a different chart, or a strip failed to read and needs "
                          "measuring again.");
  error.found = found;
  error.expected = expected;
  return error;
}

GroupingError GroupingError::gridNamesIncomplete(std::int64_t missing) {
  GroupingError error(Kind::gridNamesIncomplete, std::to_string(missing) +
                                                     " of the target's cells are missing from the measurement. "
                                                     "Re-measure the strips that failed.");
  error.missing = missing;
  return error;
}

GroupingError GroupingError::adapterFailed(const std::string& description) {
  return GroupingError(Kind::adapterFailed, description);
}

std::optional<GridPosition> gridPosition(const std::string& name, const VLNCalibrationTargetReference& reference) {
  const std::string cell = platform::uppercased(measurementtext::cleanSampleName(name));
  // One ASCII letter, then a whole integer: a second letter, a mark or any
  // other character after the first makes the rest fail to read.
  if (cell.size() < 2 || cell[0] < 'A' || cell[0] > 'Z') return std::nullopt;
  auto number = platform::parseInteger(std::string_view(cell).substr(1));
  if (!number) return std::nullopt;
  const std::int64_t row = cell[0] - 'A';
  // The column is checked while still 1-based. In a grid that holds it, "B12" gives row 1, column
  // 11.
  if (row >= reference.gridRows || *number < 1 || *number > reference.gridCols) return std::nullopt;
  return GridPosition{row, *number - 1};
}

std::optional<std::unordered_map<GridPosition, CIELab>> gridPositions(const std::vector<LocatedLabSample>& samples,
                                                                      const VLNCalibrationTargetReference& reference) {
  std::unordered_map<GridPosition, CIELab> cells;
  for (const auto& sample : samples) {
    auto position = gridPosition(sample.sampleName, reference);
    // emplace reports false for a cell already taken, so a repeated name refuses the whole set,
    // just as an unreadable one does.
    if (!position || !cells.emplace(*position, sample.lab).second) return std::nullopt;
  }
  // The right number of distinct cells does not show that they are the reference's own; group
  // still looks up each patch.
  if (static_cast<std::int64_t>(cells.size()) != reference.patchCount()) return std::nullopt;
  return cells;
}

bool looksLikeTarget(const std::vector<LocatedLabSample>& samples, const VLNCalibrationTargetReference& reference) {
  if (static_cast<std::int64_t>(samples.size()) != reference.patchCount()) return false;
  const auto named = std::count_if(samples.begin(), samples.end(), [](const auto& s) { return !s.sampleName.empty(); });
  // A sheet without names is accepted on its count alone, since group can place it by reading
  // order. A partly named sheet is refused here, which is stricter than group.
  if (named == 0) return true;
  if (named == static_cast<std::ptrdiff_t>(samples.size())) return gridPositions(samples, reference).has_value();
  return false;
}

SorvaneDNTargetRamps group(const std::vector<LocatedLabSample>& samples, const VLNCalibrationTargetReference& reference,
                           VLNCalibrationPatchTable::Source source, std::chrono::system_clock::time_point capturedAt) {
  const auto count = static_cast<std::int64_t>(samples.size());
  // Checked before any matching, so that a wrong chart is reported by its patch count and not as a
  // list of missing cells.
  if (count != reference.patchCount()) throw GroupingError::wrongPatchCount(count, reference.patchCount());

  Mapping mapping = Mapping::byGridName;
  auto cells = gridPositions(samples, reference);
  if (!cells) {
    mapping = Mapping::byReadingOrder;
    cells.emplace();
    auto ordered = samples;
    // Cells are filled row by row from readIndex, counted from 0: with 20 columns, index 45 is row
    // 2, column 5. Of two samples with the same index, the later in this order wins, and the
    // stable sort keeps that the later one in the input.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& l, const auto& r) { return l.readIndex < r.readIndex; });
    // Without columns no cell can be named; every patch then counts as missing.
    if (reference.gridCols > 0)
      for (const auto& sample : ordered)
        (*cells)[GridPosition{sample.readIndex / reference.gridCols, sample.readIndex % reference.gridCols}] = sample.lab;
  }

  std::vector<VLNCalibrationPatchTable::Entry> entries;
  std::int64_t missing = 0;
  for (const auto& patch : reference.patches) {
    auto it = cells->find(GridPosition{patch.row, patch.col});
    if (it == cells->end()) {
      // Counting goes on to the last patch, so the error can give the full number.
      ++missing;
      continue;
    }
    entries.emplace_back(patch.id, patch.row, patch.col, patch.role, patch.percent, patch.dv8, it->second,
                         std::vector<double>{}, 0.0, 1);
  }
  // Reading order can end here too, when an index is repeated or skipped and a cell stays empty.
  // The ramp adapter therefore gets only complete tables.
  if (missing > 0) throw GroupingError::gridNamesIncomplete(missing);

  VLNCalibrationPatchTable table(reference.name, VLNCalTargetV1::builtInTargetVersion, reference.version, source,
                                 capturedAt, 1, {}, std::move(entries));
  try {
    auto centre = VLNCalibrationRampAdapter::centreRamp(table, reference, VLNCalibrationRampAdapter::EndpointPolicy::standard());
    auto border = VLNCalibrationRampAdapter::borderRamp(table, reference);
    auto top = VLNCalibrationRampAdapter::topRamp(table, reference);
    // The table is moved only now because all three ramps are read from it.
    return SorvaneDNTargetRamps{std::move(centre), std::move(border), std::move(top), std::move(table), mapping};
  } catch (const VLNCalibrationRampAdapter::AdapterError& error) {
    throw GroupingError::adapterFailed(error.what());
  }
}

void apply(MeasurementData& data, CalibrationTargetDecoding& decoding) {
  // Handled apart from group, which would report this as a measurement with 0 patches.
  if (data.allLocatedSamples.empty()) {
    decoding.calibrationTargetGroupingError =
        "This file format does not record where each patch sits on the sheet, so it cannot be read as a "
        "calibration target.";
    return;
  }
  try {
    auto ramps = group(data.allLocatedSamples, VLNCalibrationTargetReference::builtInV1(),
                       VLNCalibrationPatchTable::Source::spectrophotometer, std::chrono::system_clock::now());
    // Reached only when group succeeded, so a failure leaves the file's own averages in place. The
    // copy must come before ramps is moved from on the next line.
    data.averagedMeasurements = ramps.centre.lab;
    decoding.calibrationTargetRamps = std::move(ramps);
  } catch (const std::exception& error) {
    decoding.calibrationTargetGroupingError = error.what();
  }
}

}  // namespace shared::SorvaneDNTargetGrouping
