#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/PixelFormat.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace app {

struct DigitalNegativeOptions {
  bool mirrorHorizontal = true;
};

// Turns a positive into a digital negative: gray, mirrored when asked,
// inverted, then bent through a correction curve in percent (entry i answers
// input level i / (n - 1) of the inverted image; any length, never
// resampled). Builds recipes only; the caller renders them through an
// ImageContext whose working space is sRGB. Holds no mutable state, so one
// renderer serves any number of renders on any thread.
class DigitalNegativeRenderer {
 public:
  // The colour space of the curve's gradient strip.
  platform::BitmapColorSpace workingColorSpace = platform::BitmapColorSpace::sRGB;

  platform::Image render(const platform::Image& image, bool mirror,
                         const std::optional<std::vector<double>>& curve) const;
  // Red, green and blue all become the Rec. 709 luminance; alpha passes.
  platform::Image desaturate(const platform::Image& image) const;
  platform::Image invert(const platform::Image& image) const;
  // The image unchanged when the curve is empty.
  platform::Image applyCurve(const std::vector<double>& curve, const platform::Image& image) const;
  // n × 1 strip of 16-bit gray values v / 100 limited to 0…1; none for n = 0.
  std::optional<platform::Image> makeCurveGradient(const std::vector<double>& curve) const;

  // The first column of a 1D (or 3D) .cube table in percent; DOMAIN lines are
  // ignored (the table runs from 0 to 1). None without a positive declared
  // size, without values, or when a value kept lies outside 0 to 1. Reads
  // text only: the caller decodes the file.
  static std::optional<std::vector<double>> readCubeLUT(std::string_view text);
};

}  // namespace app
