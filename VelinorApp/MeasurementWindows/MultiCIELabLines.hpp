#pragma once
// What the multi-ink Lab graph draws: one L* line per ink channel, groups and
// channels in order, in the ink's palette colour.

#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct MultiCIELabLine {
  std::string label;
  InkColor color;
  double lineWidth = 2;
  // (i, L* of entry i of the limited ramp).
  std::vector<std::pair<double, double>> points;
};

using InkChannelGroups = std::vector<std::vector<std::shared_ptr<v2InkChannelSettings>>>;

// A channel without a name is "Black", drawn in black; a null channel or one
// without a limiter draws nothing.
std::vector<MultiCIELabLine> multiCIELabLines(const InkChannelGroups& groups);

}  // namespace app
