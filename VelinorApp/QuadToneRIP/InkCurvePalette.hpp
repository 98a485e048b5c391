#pragma once
#include <vector>

namespace app {

// An ink colour in generic RGB, alpha 1.
struct InkColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  friend bool operator==(const InkColor&, const InkColor&) = default;
};

// The 14 colours curves are drawn in, black first and gloss last.
const std::vector<InkColor>& inkCurvePalette();

}  // namespace app
