/*
 * Holds what the measurement readers have in common: the raw lines, their cells split at tabs, and
 * the averages. Readings that wait for a chart reference can be averaged in two ways, by the
 * device value their patch name maps to or by luminance. Both start from the pending samples and
 * leave them in place, so either can be run again with the result replaced.
 */
#include "shared/measurement/MeasurementData.hpp"

#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/NeutralReplicateAverager.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

namespace shared {

MeasurementData::MeasurementData(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage)
    : usage(dataUsage), forLinearization(isForLinearization(dataUsage)) {
  // The cells are split off before the lines are moved into rawData, since the move leaves the
  // parameter without dependable contents.
  rawStringMeasurement2DArray = get2DMeasurmentDataString(openedFileContents);
  rawData = std::move(openedFileContents);
}

std::vector<std::vector<std::string>> MeasurementData::get2DMeasurmentDataString(
    const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  for (const auto& line : lines) rows.push_back(measurementtext::splitAt(line, '\t'));
  return rows;
}

int MeasurementData::getAveragedSampleNum() const {
  const auto n = static_cast<long long>(measuredLab.size());
  struct Rule {
    long long steps;
    bool one;
  };
  // The last passing test wins; 128 steps always mean one reading per step.
  static constexpr Rule rules[] = {{11, false}, {21, false}, {51, false},  {86, false},
                                   {101, false}, {128, true}, {129, false}, {256, false}};
  long long result = 1;
  // Going on after a match is what lets the later rule win: 231 readings give 21 at the 11-step
  // rule, then 11 at the 21-step rule. 384 readings stay at 1 through the 128-step rule, while 512
  // go on to 2 at 256 steps. An empty list passes every test and ends at 0.
  for (const Rule& rule : rules)
    if (n % rule.steps == 0) result = rule.one ? 1 : n / rule.steps;
  return static_cast<int>(result);
}

std::vector<LocatedLabSample> MeasurementData::makeLocatedSamples(const std::vector<CIELab>& values) {
  std::vector<LocatedLabSample> samples;
  samples.reserve(values.size());
  // The empty name marks the sample as unnamed; the index records its place in the list.
  for (std::size_t i = 0; i < values.size(); ++i) samples.push_back({"", static_cast<int>(i), values[i]});
  return samples;
}

std::array<std::vector<double>, 3> MeasurementData::separateLab(const std::vector<CIELab>& values) {
  std::array<std::vector<double>, 3> columns;
  for (auto& column : columns) column.reserve(values.size());
  for (const auto& lab : values) {
    columns[0].push_back(lab.L);
    columns[1].push_back(lab.a);
    columns[2].push_back(lab.b);
  }
  return columns;
}

std::vector<CIELab> MeasurementData::applyReference(const std::map<std::string, int>& deviceByName) {
  if (!pendingLocatedSamples) return averagedMeasurements;
  std::vector<DeviceLabSample> samples;
  for (const auto& sample : *pendingLocatedSamples) {
    auto it = deviceByName.find(sample.sampleName);
    // A reading whose name is not in the reference is left out of the averages. Several names may
    // map to the same device value.
    if (it != deviceByName.end()) samples.push_back({it->second, sample.lab});
  }
  averagedMeasurements = NeutralReplicateAverager::average(samples);
  // Cleared even when no name matched, so the flag does not tell whether the reference fitted.
  requiresReferenceSelection = false;
  return averagedMeasurements;
}

std::vector<CIELab> MeasurementData::averageWithoutReference() {
  if (!pendingLocatedSamples) return averagedMeasurements;
  // requiresReferenceSelection is left as it is, so a reference can still be applied afterwards.
  averagedMeasurements = ReplicateGrouping::clusterByLuminance(*pendingLocatedSamples);
  return averagedMeasurements;
}

}  // namespace shared
