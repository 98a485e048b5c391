/*
 * Pairs each reading of a data block with its patch name and row position, and picks the averaging
 * for the data's usage. Rows without a reading travel alongside as skipped rows, so that the
 * averaging can tell whether a step went missing with them; losses are recorded in stepsLost and
 * in the stepLost of the unread row. Other functions compare a block with its NUMBER_OF_SETS and
 * device values with even steps, and word the result as a phrase to follow the file's name. The
 * device check reads stepsLost, so it belongs after the averaging.
 */
#include "shared/measurement/ReaderAveraging.hpp"

#include "shared/measurement/EncodedChartOrder.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/NeutralReplicateAverager.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace shared::readeraveraging {

std::vector<LocatedLabSample> locatedSamples(const std::vector<std::vector<std::string>>& rows, int nameIndex,
                                             const ReadingOf& readingOf) {
  std::vector<LocatedLabSample> samples;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    auto reading = readingOf(row);
    if (!reading) continue;
    std::string name;
    // A negative index or a row too short for the name column leaves the name empty; the reading
    // is still kept.
    if (nameIndex >= 0 && static_cast<std::size_t>(nameIndex) < row.size())
      name = measurementtext::cleanSampleName(row[static_cast<std::size_t>(nameIndex)]);
    samples.push_back({std::move(name), static_cast<int>(i), *reading});
  }
  return samples;
}

std::string patchOfRow(const std::vector<std::string>& row, int idIndex, int nameIndex) {
  // The first of the two columns that the row reaches wins, even when its cell is blank.
  for (const int column : {idIndex, nameIndex})
    if (column >= 0 && static_cast<std::size_t>(column) < row.size())
      return measurementtext::cleanSampleName(row[static_cast<std::size_t>(column)]);
  return {};
}

std::vector<SkippedRow> skippedRows(const MeasurementData& data, const std::vector<std::vector<std::string>>& rows,
                                    int nameIndex,
                                    const std::function<std::optional<int>(const std::vector<std::string>&)>& deviceOf,
                                    std::size_t missing) {
  std::vector<SkippedRow> skipped;
  const auto& lines = data.dataRowLines;
  for (const auto& unread : data.unreadRows) {
    const auto found = std::lower_bound(lines.begin(), lines.end(), unread.line);
    const auto at = static_cast<std::size_t>(found - lines.begin());
    SkippedRow row{{"", static_cast<int>(at)}, std::nullopt};
    if (found != lines.end() && *found == unread.line && at < rows.size()) {
      const auto& columns = rows[at];
      if (nameIndex >= 0 && static_cast<std::size_t>(nameIndex) < columns.size())
        row.gap.sampleName = measurementtext::cleanSampleName(columns[static_cast<std::size_t>(nameIndex)]);
      row.device = deviceOf(columns);
    }
    skipped.push_back(std::move(row));
  }
  // Two missing patches after 40 rows get places 40 and 41.
  for (std::size_t k = 0; k < missing; ++k) skipped.push_back({{"", static_cast<int>(rows.size() + k)}, std::nullopt});
  return skipped;
}

namespace {

std::vector<ReplicateGrouping::Gap> gapsOf(const std::vector<SkippedRow>& skipped) {
  std::vector<ReplicateGrouping::Gap> gaps;
  gaps.reserve(skipped.size());
  for (const auto& row : skipped) gaps.push_back(row.gap);
  return gaps;
}

void markLost(MeasurementData& data, std::size_t skippedIndex) {
  data.stepsLost = true;
  // The index fits both lists because skippedRows puts the unread rows first and in the same
  // order. A higher index is a patch missing from the end of the file, which has no unread row to
  // mark, so it raises stepsLost alone.
  if (skippedIndex < data.unreadRows.size()) data.unreadRows[skippedIndex].stepLost = true;
}

void markAllLost(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  for (std::size_t i = 0; i < skipped.size(); ++i) markLost(data, i);
}

// A row keeps its step by device value when another row of that value was read.
void markLostByDevice(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    const auto& device = skipped[i].device;
    // A skipped row without a device value cannot be matched to another reading and counts as
    // lost.
    const bool kept = device && std::any_of(data.deviceSamples.begin(), data.deviceSamples.end(),
                                            [&](const DeviceLabSample& s) { return s.device == *device; });
    if (!kept) markLost(data, i);
  }
}

// The averaged readings of the grouping that keeps the skipped rows' places;
// when none keeps every step, nothing, and the skipped rows are marked.
ReplicateGrouping::Detection detectKeepingPlaces(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  // The gaps tell the grouping where the skipped rows stood, so that later readings are not
  // shifted into their places.
  auto detection = ReplicateGrouping::detectAndAverage(data.allLocatedSamples, 0.9, gapsOf(skipped));
  if (detection.stepLost) markAllLost(data, skipped);
  return detection;
}

}  // namespace

// The reader must have filled allLocatedSamples, and deviceSamples when hasDeviceValues is set,
// before this call. A true return means averagedMeasurements was set here; on false it is left for
// the caller to fill.
bool averageWithNamesOrDevices(MeasurementData& data, bool hasDeviceValues, const std::vector<SkippedRow>& skipped) {
  switch (data.usage) {
    case MeasurementDataUsage::Correction:
      if (hasDeviceValues) {
        data.averagedMeasurements = NeutralReplicateAverager::average(data.deviceSamples);
        markLostByDevice(data, skipped);
      } else {
        // This copy is moved into pendingLocatedSamples when the grouping is not confident, so the
        // choice of a reference can start again from the single readings.
        auto located = data.allLocatedSamples;
        auto detection = detectKeepingPlaces(data, skipped);
        // Grouping by lightness or by a reference later cannot tell where a
        // skipped row stood: its step is not known.
        if (!detection.confident && !skipped.empty()) markAllLost(data, skipped);
        data.averagedMeasurements = std::move(detection.averaged);
        // The uncertain average has been stored all the same; the flag tells that a reference
        // still has to be chosen.
        if (!detection.confident) {
          data.pendingLocatedSamples = std::move(located);
          data.requiresReferenceSelection = true;
        }
      }
      return true;
    case MeasurementDataUsage::v3MultiChannelLinearization:
      if (hasDeviceValues) {
        // Both lists must be in the same row order, since channels are found by matching names to
        // device samples by index.
        auto ordered = NeutralReplicateAverager::multiChannelOrdered(data.deviceSamples, data.allLocatedSamples);
        // Sorted by device, every reading is a step of its own.
        ordered ? markLostByDevice(data, skipped) : markAllLost(data, skipped);
        data.averagedMeasurements =
            ordered ? std::move(*ordered) : NeutralReplicateAverager::sortedByDevice(data.deviceSamples);
      } else {
        data.averagedMeasurements = detectKeepingPlaces(data, skipped).averaged;
      }
      return true;
    case MeasurementDataUsage::v3Encoded:
      if (hasDeviceValues) {
        // Every patch of the encoded chart is a step of its own.
        markAllLost(data, skipped);
        data.averagedMeasurements = NeutralReplicateAverager::sortedByDevice(data.deviceSamples);
      } else if (!skipped.empty()) {
        // With rows missing, the chart's patch order is not tried; the readings go to the grouping
        // without gaps, so every skipped row is marked as a lost step.
        markAllLost(data, skipped);
        data.averagedMeasurements = ReplicateGrouping::detectAndAverage(data.allLocatedSamples).averaged;
      } else if (auto ordered = EncodedChartOrder::patchOrdered(data.allLocatedSamples)) {
        data.averagedMeasurements = std::move(*ordered);
      } else {
        data.averagedMeasurements = ReplicateGrouping::detectAndAverage(data.allLocatedSamples).averaged;
      }
      return true;
    case MeasurementDataUsage::SorvaneDN86x3:
      // The target grouping places each reading by its patch.
      return false;
    default:
      // Every reading stands for its own place.
      markAllLost(data, skipped);
      return false;
  }
}

// For 42 sets, 30 lines held, 29 readings and an ended block the text is: is short: NUMBER_OF_SETS
// gives 42 readings, but its data block holds only 30 lines before END_DATA, 29 of them readings.
std::string shortBlockText(std::int64_t count, std::size_t held, std::size_t readings, bool ended) {
  const auto read = fmt::format("{} of them {}", readings, readings == 1 ? "a reading" : "readings");
  if (ended)
    return fmt::format("is short: NUMBER_OF_SETS gives {} readings, but its data block holds only {} {} before "
                       "END_DATA, {}",
                       count, held, held == 1 ? "line" : "lines", read);
  return fmt::format("is cut short: NUMBER_OF_SETS gives {} readings, but it ends {} {} after BEGIN_DATA, "
                     "with no END_DATA, {}",
                     count, held, held == 1 ? "line" : "lines", read);
}

std::string noLabFieldReason(const std::vector<std::string>& fields) {
  std::string names;
  for (const auto& field : fields) names += (names.empty() ? "" : " ") + field;
  // The XYZ_Y field alone marks the file as XYZ; the field must match exactly.
  if (std::find(fields.begin(), fields.end(), "XYZ_Y") != fields.end())
    return "holds XYZ readings, not L*a*b*: its fields are " + names +
           ", with no LAB_L. Only L*a*b* readings are read; save them as L*a*b* and read that file";
  return "has no LAB_L field: its fields are " + names + ". Only L*a*b* readings are read";
}

std::string DeviceColumn::valueText(long long device) const {
  // A device value of 30 is written as 70 when the column counts black ink, and as 70% when it is
  // a percentage too.
  return std::to_string(blackInk ? 100 - device : device) + (percent ? "%" : "");
}

namespace {

// A device value read as a whole number stands at its even place within a
// unit (rounded or cut off), and nearer to it than a quarter of a step.
double placeTolerance(double step) { return std::max(0.5, std::min(1.0, step / 4)) + 1e-9; }

// The places of `count` even steps from the lowest to the highest value that
// hold every value, each value's place marked; none when they do not, or
// when the values checked would pass the budget.
std::optional<std::vector<bool>> evenPlaces(const std::vector<long long>& values, std::size_t count,
                                            std::size_t& budget) {
  // The values must be sorted and distinct, with at least two of them and a count of at least 2;
  // otherwise the step would be zero or divide by zero.
  const double first = static_cast<double>(values.front());
  const double step = (static_cast<double>(values.back()) - first) / static_cast<double>(count - 1);
  // The tolerance is a quarter step held between 0.5 and 1: a step of 1 allows 0.5, a step of 3
  // allows 0.75 and a step of 5 allows 1. The tiny addition keeps floating-point error from
  // rejecting a value right on the limit.
  const double tolerance = placeTolerance(step);
  std::vector<bool> held(count, false);
  for (const auto value : values) {
    // The budget is shared by reference across tries. Running out gives the same answer as a
    // failed fit, so callers that loop must look at the budget as well.
    if (budget == 0) return std::nullopt;
    --budget;
    // From 0 to 100 in 4 places the step is 33.33; the value 33 rounds to place 1 and stands 0.33
    // away, which fits.
    const double place = std::round((static_cast<double>(value) - first) / step);
    if (place < 0 || place >= static_cast<double>(count) ||
        std::abs(static_cast<double>(value) - (first + place * step)) > tolerance)
      return std::nullopt;
    held[static_cast<std::size_t>(place)] = true;
  }
  return held;
}

std::vector<long long> distinctSorted(const std::vector<int>& devices) {
  // Widened before any subtraction, so that the span between two far-apart int values cannot
  // overflow.
  std::vector<long long> values(devices.begin(), devices.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

bool standEvenly(const std::vector<long long>& values) {
  // One check per value is exactly enough for the single pass. Fewer than three values have
  // nothing between their ends and count as even, an empty list included.
  std::size_t budget = values.size();
  return values.size() < 3 || evenPlaces(values, values.size(), budget);
}

// "GRAY 45", "GRAY 45 and 70", "GRAY 0, 2, 5 and 4 more".
std::string listed(const std::vector<long long>& values, const DeviceColumn& column) {
  constexpr std::size_t most = 8;
  std::string text = column.name + " ";
  const auto shown = std::min(values.size(), most);
  for (std::size_t i = 0; i < shown; ++i) {
    // The word "and" joins the last value when all are shown. With 11 values, eight are listed by
    // commas and the text ends in "and 3 more".
    if (i > 0) text += i + 1 == shown && values.size() <= most ? " and " : ", ";
    text += column.valueText(values[i]);
  }
  if (values.size() > most) text += " and " + std::to_string(values.size() - most) + " more";
  return text;
}

}  // namespace

bool placedByDevice(const BlockLines& block, const std::function<std::optional<int>(std::size_t line)>& deviceAt) {
  std::vector<int> devices;
  devices.reserve(block.filled.size());
  for (const auto line : block.filled) {
    const auto device = deviceAt(line);
    // One filled line without a device value rules out placing by device for the whole block.
    if (!device) return false;
    devices.push_back(*device);
  }
  const auto values = distinctSorted(devices);
  // standEvenly accepts one or two values without a check, so the minimum of three is tested here.
  // Replicates do not help to reach it, since the values are distinct.
  return values.size() >= 3 && standEvenly(values);
}

std::optional<DevicesOff> devicesOffTheirSteps(const std::vector<int>& devices, const DeviceColumn& column) {
  const auto values = distinctSorted(devices);
  // Passing this point means at least three distinct values, so front and back exist and the span
  // is above zero.
  if (standEvenly(values)) return std::nullopt;
  // The fewest even steps that hold every value, the others being the values
  // without a reading. Each try stops at its first value off its places, and
  // a budget of values checked keeps many odd values from costing more than
  // a few passes over them.
  const auto span = static_cast<double>(values.back() - values.front());
  // For 21 values this allows 64 * 21 + 4096 = 5440 checks over all tries together.
  std::size_t budget = 64 * values.size() + 4096;
  // The search starts one above the number of values, because that number itself has just failed
  // in standEvenly.
  for (std::size_t count = values.size() + 1; count <= 4 * values.size() && budget > 0; ++count) {
    // More places than this would make the step smaller than 1, finer than whole device values can
    // show. A span of 100 allows at most 101 places.
    if (static_cast<double>(count - 1) > span) break;
    const auto held = evenPlaces(values, count, budget);
    if (!held) continue;
    const double step = span / static_cast<double>(count - 1);
    std::vector<long long> missing;
    // Values 0, 25, 75 and 100 do not fit 4 places, where 25 lies 8.3 from its place, but they fit
    // 5 with a step of 25, and the unmarked place 2 gives 50 as missing. There are more places
    // than values, so at least one is always missing.
    for (std::size_t k = 0; k < count; ++k)
      if (!(*held)[k])
        missing.push_back(std::llround(static_cast<double>(values.front()) + static_cast<double>(k) * step));
    return DevicesOff{"no reading at " + listed(missing, column) + ", though its other readings step by " +
                          fmt::format("{:.4g}", step) + " from " + column.name + " " +
                          column.valueText(values.front()) + " to " + column.valueText(values.back()),
                      false};
  }
  // The listed text starts with the column's name and a space, which are cut off because the
  // sentence has already named the column.
  return DevicesOff{"readings at " + column.name + " values that do not step evenly (" +
                        listed(values, column).substr(column.name.size() + 1) + ")",
                    true};
}

void tellStepsOffTheirDevices(MeasurementData& data, const DeviceColumn& column) {
  // A file without device samples passes this test too, but its empty list yields no finding and
  // nothing is written.
  if (data.usage != MeasurementDataUsage::Correction || data.stepsLost) return;
  std::vector<int> devices;
  devices.reserve(data.deviceSamples.size());
  for (const auto& sample : data.deviceSamples) devices.push_back(sample.device);
  const auto off = devicesOffTheirSteps(devices, column);
  if (!off) return;
  data.stepsOffTheirDevices = "has " + off->what + "; its steps are spaced evenly, so " +
                              (off->uneven ? "they" : "the steps after a missing one") + " would stand at other " +
                              column.name + " values than their own";
}

BlockRows rowsForCount(const BlockLines& block, std::int64_t count, bool placedByDevice, const std::string& column) {
  BlockRows taken;
  const auto rows = block.filled.size();
  // A count below 1 returns no rows, no refusal and no note, so the caller has to deal with that
  // case. The test also makes the cast to unsigned below keep its value.
  if (count < 1) return taken;
  const auto counted = static_cast<std::uint64_t>(count);
  // This case comes first so that an ended block placed by device is taken whatever its count
  // says. With a count of 42 and 40 filled rows all 40 are taken and a note is added; a count
  // smaller than the rows adds none.
  if ((block.ended && placedByDevice && rows > 0) || counted == rows) {
    taken.rows = block.filled;
    if (counted > rows)
      taken.note = fmt::format("NUMBER_OF_SETS gives {} readings, but the data block holds only {} {} before "
                               "END_DATA; each reading was taken at its own {} value",
                               count, rows, rows == 1 ? "row" : "rows", column);
    return taken;
  }
  // From here on the block is not placed by device, or has no END_DATA. A refusal leaves rows
  // empty.
  if (counted < rows) {
    taken.refusal = fmt::format("gives NUMBER_OF_SETS {}, but its data block holds {} rows {}: the header's count is "
                                "smaller than the rows, so which of them are the sheet's readings cannot be told",
                                count, rows, block.ended ? "before END_DATA" : "with no END_DATA");
    return taken;
  }
  // Even with its blank lines counted as rows the block cannot reach the count, so it is refused
  // as short.
  if (counted > block.lines) {
    taken.refusal = shortBlockText(count, block.lines, block.readings, block.ended);
    return taken;
  }
  // The blank lines the count needs are rows without a reading.
  for (std::size_t line = 0; line < counted; ++line) taken.rows.push_back(line);
  return taken;
}

}  // namespace shared::readeraveraging
