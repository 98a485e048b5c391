#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// A measurement file as read from disk.
struct MeasurementFile {
  std::optional<std::string> filename;
  std::vector<std::string> measurementData;  // the file's text lines
  bool isCSV = false;
};

}  // namespace app
