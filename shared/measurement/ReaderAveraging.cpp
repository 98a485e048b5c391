#include "shared/measurement/ReaderAveraging.hpp"

#include "shared/measurement/EncodedChartOrder.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/NeutralReplicateAverager.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace shared::readeraveraging {

std::vector<LocatedLabSample> locatedSamples(const std::vector<std::vector<std::string>>& rows, int nameIndex,
                                             const ReadingOf& readingOf) {
  std::vector<LocatedLabSample> samples;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    auto reading = readingOf(row);
    if (!reading) continue;
    std::string name;
    if (nameIndex >= 0 && static_cast<std::size_t>(nameIndex) < row.size())
      name = measurementtext::cleanSampleName(row[static_cast<std::size_t>(nameIndex)]);
    samples.push_back({std::move(name), static_cast<int>(i), *reading});
  }
  return samples;
}

std::string patchOfRow(const std::vector<std::string>& row, int idIndex, int nameIndex) {
  for (const int column : {idIndex, nameIndex})
    if (column >= 0 && static_cast<std::size_t>(column) < row.size())
      return measurementtext::cleanSampleName(row[static_cast<std::size_t>(column)]);
  return {};
}

std::vector<SkippedRow> skippedRows(const MeasurementData& data, std::size_t begin,
                                    const std::vector<std::vector<std::string>>& rows, int nameIndex,
                                    const std::function<std::optional<int>(const std::vector<std::string>&)>& deviceOf,
                                    std::size_t missing) {
  std::vector<SkippedRow> skipped;
  for (const auto& unread : data.unreadRows) {
    const auto at = unread.line - begin - 1;
    SkippedRow row{{"", static_cast<int>(at)}, std::nullopt};
    if (at < rows.size()) {
      const auto& columns = rows[at];
      if (nameIndex >= 0 && static_cast<std::size_t>(nameIndex) < columns.size())
        row.gap.sampleName = measurementtext::cleanSampleName(columns[static_cast<std::size_t>(nameIndex)]);
      row.device = deviceOf(columns);
    }
    skipped.push_back(std::move(row));
  }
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
  if (skippedIndex < data.unreadRows.size()) data.unreadRows[skippedIndex].stepLost = true;
}

void markAllLost(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  for (std::size_t i = 0; i < skipped.size(); ++i) markLost(data, i);
}

// A row keeps its step by device value when another row of that value was read.
void markLostByDevice(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  for (std::size_t i = 0; i < skipped.size(); ++i) {
    const auto& device = skipped[i].device;
    const bool kept = device && std::any_of(data.deviceSamples.begin(), data.deviceSamples.end(),
                                            [&](const DeviceLabSample& s) { return s.device == *device; });
    if (!kept) markLost(data, i);
  }
}

// The averaged readings of the grouping that keeps the skipped rows' places;
// when none keeps every step, nothing, and the skipped rows are marked.
ReplicateGrouping::Detection detectKeepingPlaces(MeasurementData& data, const std::vector<SkippedRow>& skipped) {
  auto detection = ReplicateGrouping::detectAndAverage(data.allLocatedSamples, 0.9, gapsOf(skipped));
  if (detection.stepLost) markAllLost(data, skipped);
  return detection;
}

}  // namespace

bool averageWithNamesOrDevices(MeasurementData& data, bool hasDeviceValues, const std::vector<SkippedRow>& skipped) {
  switch (data.usage) {
    case MeasurementDataUsage::Correction:
      if (hasDeviceValues) {
        data.averagedMeasurements = NeutralReplicateAverager::average(data.deviceSamples);
        markLostByDevice(data, skipped);
      } else {
        auto located = data.allLocatedSamples;
        auto detection = detectKeepingPlaces(data, skipped);
        // Grouping by lightness or by a reference later cannot tell where a
        // skipped row stood: its step is not known.
        if (!detection.confident && !skipped.empty()) markAllLost(data, skipped);
        data.averagedMeasurements = std::move(detection.averaged);
        if (!detection.confident) {
          data.pendingLocatedSamples = std::move(located);
          data.requiresReferenceSelection = true;
        }
      }
      return true;
    case MeasurementDataUsage::v3MultiChannelLinearization:
      if (hasDeviceValues) {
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

std::string linesPastCountNote(std::int64_t count, std::size_t extra) {
  return extra == 1 ? fmt::format("NUMBER_OF_SETS gives {} readings, but 1 more line follows them before END_DATA; "
                                  "it was not read",
                                  count)
                    : fmt::format("NUMBER_OF_SETS gives {} readings, but {} more lines follow them before END_DATA; "
                                  "they were not read",
                                  count, extra);
}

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

}  // namespace shared::readeraveraging
