/*
 * Builds each palette on its first call and returns a reference that stays valid until the program
 * ends.
 */
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

namespace app {

const std::vector<InkColor>& inkCurvePalette() {
  static const std::vector<InkColor> palette{
      {0, 0, 0},     {0.1, 1, 1}, {1, 0.1, 1},   {1, 1, 0},     {0.6, 1, 1},     {1, 0.6, 1}, {0.5, 0.5, 0.5},
      {0.7, 0.7, 0.7}, {1, 0.65, 0}, {0.2, 1, 0.2}, {0.5, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0.85, 0.85, 0.85},
  };
  return palette;
}

const std::vector<InkColor>& translucentInkCurvePalette() {
  static const std::vector<InkColor> palette = [] {
    std::vector<InkColor> colors = inkCurvePalette();
    // Stops one short of the end: of 14 colours, slots 0 to 12 change and slot 13 keeps alpha 1.
    for (std::size_t slot = 0; slot + 1 < colors.size(); ++slot) colors[slot].alpha = 0.625;
    return colors;
  }();
  return palette;
}

}  // namespace app
