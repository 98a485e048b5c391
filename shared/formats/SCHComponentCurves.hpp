#pragma once
#include <string>
#include <vector>

namespace shared {

// One component's curve set, the input of the cmyk component builder; it is
// never written to a file.
struct SCHComponentCurves {
  // "black", "cyan", "magenta" or "yellow".
  std::string role;
  // The channel markers of a curve file, parallel to curves.
  std::vector<std::string> inkMarkers;
  std::vector<std::vector<double>> curves;
};

}  // namespace shared
