#include "shared/measurement/ReaderAveraging.hpp"

#include "shared/measurement/EncodedChartOrder.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/NeutralReplicateAverager.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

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

bool averageWithNamesOrDevices(MeasurementData& data, bool hasDeviceValues) {
  switch (data.usage) {
    case MeasurementDataUsage::Correction:
      if (hasDeviceValues) {
        data.averagedMeasurements = NeutralReplicateAverager::average(data.deviceSamples);
      } else {
        auto located = data.allLocatedSamples;
        auto detection = ReplicateGrouping::detectAndAverage(located);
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
        data.averagedMeasurements =
            ordered ? std::move(*ordered) : NeutralReplicateAverager::sortedByDevice(data.deviceSamples);
      } else {
        data.averagedMeasurements = ReplicateGrouping::detectAndAverage(data.allLocatedSamples).averaged;
      }
      return true;
    case MeasurementDataUsage::v3Encoded:
      if (hasDeviceValues) {
        data.averagedMeasurements = NeutralReplicateAverager::sortedByDevice(data.deviceSamples);
      } else if (auto ordered = EncodedChartOrder::patchOrdered(data.allLocatedSamples)) {
        data.averagedMeasurements = std::move(*ordered);
      } else {
        data.averagedMeasurements = ReplicateGrouping::detectAndAverage(data.allLocatedSamples).averaged;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace shared::readeraveraging
