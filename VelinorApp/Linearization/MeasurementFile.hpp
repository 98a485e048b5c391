#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

class MeasurementAlerts;

// A measurement file as read from disk.
struct MeasurementFile {
  std::optional<std::string> filename;
  std::vector<std::string> measurementData;  // the file's text lines
  bool isCSV = false;

  // "CMXF" by the name, else the label of the first line; after the alert for a
  // first line no format starts with, "Could not load file". Defined with the
  // measurement windows' alerts and text rules.
  std::string formatLabel(const MeasurementAlerts& alerts) const;
};

inline constexpr const char* couldNotLoadFileLabel = "Could not load file";

}  // namespace app
