#pragma once
#include <vector>

namespace app {

// An ink colour in generic RGB.
struct InkColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  friend bool operator==(const InkColor&, const InkColor&) = default;
};

// The 14 colours curves are drawn in, black first and gloss last, opaque
// (slot order K, C, M, Y, LC, LM, LK, LLK, OR, GR, V, R, B, GL).
const std::vector<InkColor>& inkCurvePalette();
// The same colours at alpha 0.625, except gloss, which stays opaque.
const std::vector<InkColor>& translucentInkCurvePalette();

}  // namespace app
