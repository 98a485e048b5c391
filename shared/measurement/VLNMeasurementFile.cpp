/*
 * Hands the rows to the shared row parse, passing over two heading rows and the step cell, and
 * stores the result as measured values, samples and averages alike.
 */
#include "shared/measurement/VLNMeasurementFile.hpp"

#include "shared/measurement/TabSeparatedLabRows.hpp"

namespace shared {

std::vector<CIELab> VLNMeasurementFile::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  labLIndex = 1;
  return readTabSeparatedLabRows(rows, labLIndex, 2, 3);
}

void VLNMeasurementFile::processMeasurements() {
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  allLocatedSamples = makeLocatedSamples(measuredLab);
  averagedMeasurements = measuredLab;
}

}  // namespace shared
