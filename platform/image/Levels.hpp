#pragma once
#include "platform/image/Image.hpp"

namespace platform {

// A levels transform: input black and white points, output black and white
// points and a gamma.
struct LevelsParameters {
  double inputBlack = 0;
  double inputWhite = 1;
  double outputBlack = 0;
  double outputWhite = 1;
  double gamma = 1;
};

// The levels kernel, on one pixel of four floats (red, green, blue, alpha):
// each colour component c becomes clamp((c − inputBlack) / (inputWhite −
// inputBlack)), raised to `gamma`, scaled to outputBlack … outputWhite and
// clamped to 0…1; alpha is kept. Equal input points send every value to one
// end instead of dividing by zero.
void levelsAdjust(const float* in, float* out, const LevelsParameters& levels);

// The kernel over a whole image, computed in the context's working space
// (linear light for the scan calibration).
Image applyLevels(const Image& image, const LevelsParameters& levels);

}  // namespace platform
