/*
 * Turns the first cell of each row of a density file into measurements, in the form the file's
 * usage calls for. Most usages convert densities to Lab values, averaged for correction when steps
 * were read several times, while transmissive correction keeps the plain densities. The located
 * samples are built last, from whatever measuredLab then holds.
 */
#include "VelinorApp/MeasurementWindows/DensityMeasurementFile.hpp"

#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/Text.hpp"
#include "shared/measurement/MeasurementAverager.hpp"

namespace app {

using shared::MeasurementDataUsage;

std::vector<shared::CIELab> DensityMeasurementFile::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  std::vector<shared::CIELab> values;
  for (const auto& row : rows) {
    if (row.empty() || MeasurementText::isDensityHeader(row.front())) continue;
    // Unreadable cells are left out, so later readings move up a step.
    if (const auto density = MeasurementText::readingValue(row.front()))
      values.push_back(shared::CIELab::fromL(shared::convertDensityToLab(*density)));
  }
  return values;
}

void DensityMeasurementFile::processMeasurements() {
  switch (usage) {
    case MeasurementDataUsage::Correction:
    case MeasurementDataUsage::SorvaneDN86x3: {
      measuredLab = getAllLab(rawStringMeasurement2DArray);
      samplesPerStep = getAveragedSampleNum();
      if (samplesPerStep < 2) {
        averagedMeasurements = measuredLab;
      } else {
        // Both lists take the averaged values, so measuredLab no longer holds the single readings
        // afterwards.
        shared::MeasurementAverager averager(samplesPerStep, measuredLab);
        measuredLab = averager.averagedMeasurements;
        averagedMeasurements = averager.averagedMeasurements;
      }
      break;
    }
    case MeasurementDataUsage::Partitioning:
    case MeasurementDataUsage::v3MultiChannelLinearization:
    case MeasurementDataUsage::v3Encoded:
      measuredLab = getAllLab(rawStringMeasurement2DArray);
      averagedMeasurements = measuredLab;
      break;
    case MeasurementDataUsage::TransmissiveCorrection: {
      std::vector<double> densities;
      for (const auto& row : rawStringMeasurement2DArray) {
        if (row.empty() || MeasurementText::isDensityHeader(row.front())) continue;
        // An empty line (the one after a final line break among them) is no
        // step; only a cell with something unreadable in it stands for one.
        if (platform::trimWhitespaceAndNewlines(row.front()).empty()) continue;
        densities.push_back(MeasurementText::readingValue(row.front()).value_or(0.01));
      }
      densityMeasurements = std::move(densities);
      break;
    }
    case MeasurementDataUsage::ICCProfiling:
      break;
  }
  // Has to follow the switch, so that averaged files get one sample per step.
  allLocatedSamples = makeLocatedSamples(measuredLab);
}

}  // namespace app
