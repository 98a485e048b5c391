/*
 * Remaps the three colour components of a pixel through an input range, a gamma and an output
 * range, and wraps that as a kernel over an image.
 */
#include "platform/image/Levels.hpp"

#include <cmath>

namespace platform {

namespace {
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN goes to 0
}

void levelsAdjust(const float* in, float* out, const LevelsParameters& l) {
  const auto ib = static_cast<float>(l.inputBlack), iw = static_cast<float>(l.inputWhite);
  const auto ob = static_cast<float>(l.outputBlack), ow = static_cast<float>(l.outputWhite);
  const auto g = static_cast<float>(l.gamma);
  for (int c = 0; c < 3; ++c) {
    float v = clamp01((in[c] - ib) / (iw - ib));
    // The base is already within 0…1 here, so no negative number reaches the power and gives NaN.
    v = std::pow(v, g);
    out[c] = clamp01(v * (ow - ob) + ob);
  }
  out[3] = in[3];
}

Image applyLevels(const Image& image, const LevelsParameters& levels) {
  return image.colorKernel([levels](const float* in, float* out) { levelsAdjust(in, out, levels); });
}

}  // namespace platform
