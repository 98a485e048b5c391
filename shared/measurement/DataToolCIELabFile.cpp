/*
 * Turns tab-separated Lab text into measuredLab, then handles the readings as the usage asks:
 * averaged per step, grouped as the calibration target or passed on unchanged.
 */
#include "shared/measurement/DataToolCIELabFile.hpp"

#include "shared/measurement/MeasurementAverager.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/SorvaneDNTargetGrouping.hpp"

namespace shared {

DataToolCIELabFile::DataToolCIELabFile(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage,
                                       bool isCSV)
    : MeasurementData(std::move(openedFileContents), dataUsage), isCSV(isCSV) {}

// Row 0 is the header, so reading starts at 1. A row needs four fields and a filled L* field;
// others are dropped, so the result can be shorter than the file.
std::vector<CIELab> DataToolCIELabFile::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  labLIndex = 1;
  std::vector<CIELab> values;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.size() < 4 || row[1].empty()) continue;
    using measurementtext::trimmedNumber;
    values.emplace_back(trimmedNumber(row[1]).value_or(50.0), trimmedNumber(row[2]).value_or(0.0),
                        trimmedNumber(row[3]).value_or(0.0));
  }
  return values;
}

void DataToolCIELabFile::processMeasurements() {
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  allLocatedSamples = makeLocatedSamples(measuredLab);
  switch (usage) {
    case MeasurementDataUsage::Correction:
    case MeasurementDataUsage::ICCProfiling:
      // Below 2 samples per step there is nothing to average, and the readings pass through
      // unchanged.
      samplesPerStep = getAveragedSampleNum();
      averagedMeasurements = samplesPerStep >= 2
                                 ? MeasurementAverager(samplesPerStep, measuredLab).averagedMeasurements
                                 : measuredLab;
      break;
    case MeasurementDataUsage::SorvaneDN86x3:
      SorvaneDNTargetGrouping::apply(*this);
      break;
    default:
      averagedMeasurements = measuredLab;
      break;
  }
}

}  // namespace shared
