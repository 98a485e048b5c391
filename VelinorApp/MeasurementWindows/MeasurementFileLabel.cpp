/*
 * Derives the format label of a measurement file from its name and first line, and raises an alert
 * when neither gives one.
 */
#include "VelinorApp/Linearization/MeasurementFile.hpp"

#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"

namespace app {

std::string MeasurementFile::formatLabel(const MeasurementAlerts& alerts) const {
  // Tested before the empty check, so a .cmxf file gets its label even when measurementData has no
  // lines.
  if (filename && MeasurementText::hasExtension(*filename, "cmxf")) return "CMXF";
  if (measurementData.empty()) {
    alerts.showUnrecognizedFirstLineAlert("");
    return couldNotLoadFileLabel;
  }
  const std::string& firstLine = measurementData.front();
  measurementLog().notice("Measurement Data Header: " + firstLine);
  if (auto label = MeasurementText::formatLabel(firstLine, filename)) return *label;
  alerts.showUnrecognizedFirstLineAlert(firstLine);
  return couldNotLoadFileLabel;
}

}  // namespace app
