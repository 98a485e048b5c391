/*
 * Reads Lab values from the tool's rows, then averages replicates for three usages and passes the
 * readings through unaveraged for any other usage or when fewer than two samples per step are
 * found.
 */
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"

#include "shared/measurement/MeasurementAverager.hpp"
#include "shared/measurement/TabSeparatedLabRows.hpp"

namespace shared {

std::vector<CIELab> QTRStepwedgeToolMeasurementFile::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  labLIndex = 2;
  return readTabSeparatedLabRows(rows, labLIndex, 1, 2);
}

void QTRStepwedgeToolMeasurementFile::processMeasurements() {
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  // Located samples are made before averaging, so they stand for single readings.
  allLocatedSamples = makeLocatedSamples(measuredLab);
  // Reset first, so that another run under a different usage does not keep an earlier count.
  samplesPerStep = 1;
  if (usage == MeasurementDataUsage::Correction || usage == MeasurementDataUsage::ICCProfiling ||
      usage == MeasurementDataUsage::SorvaneDN86x3) {
    samplesPerStep = getAveragedSampleNum();
    if (samplesPerStep >= 2) {
      averagedMeasurements = MeasurementAverager(samplesPerStep, measuredLab).averagedMeasurements;
      return;
    }
  }
  averagedMeasurements = measuredLab;
}

}  // namespace shared
