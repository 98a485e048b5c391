#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/PixelFormat.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct DigitalNegativeOptions {
  bool mirrorHorizontal = true;
};

// Turns a positive into a digital negative: gray, mirrored when asked,
// inverted, then bent through a correction curve in percent (entry i answers
// input level i / (n - 1) of the inverted image; any length, never
// resampled). The values it makes are Gray Gamma 2.2 device values: a gray
// render takes them as they are (RenderOptions::grayAsEncoded), so the curve
// gives the device value it names. Builds recipes only; the caller renders
// them through an ImageContext whose working space is sRGB. Holds no mutable
// state, so one renderer serves any number of renders on any thread.
class DigitalNegativeRenderer {
 public:
  // The colour space of the curve's gradient strip.
  platform::BitmapColorSpace workingColorSpace = platform::BitmapColorSpace::sRGB;

  platform::Image render(const platform::Image& image, bool mirror,
                         const std::optional<std::vector<double>>& curve) const;
  // Red, green and blue all become the Rec. 709 luminance; alpha passes.
  platform::Image desaturate(const platform::Image& image) const;
  // The image as gray device values, turned gray once: a gray source whose
  // values were taken as stored keeps them; any other (an RGB photograph, a
  // gray tagged with a profile) is desaturated and its gray converted from
  // sRGB to Gray Gamma 2.2.
  platform::Image deviceGray(const platform::Image& image) const;
  // Gray device values as an sRGB screen shows them (Gray Gamma 2.2 to sRGB),
  // so a preview matches the gray file in light.
  platform::Image shownOnScreen(const platform::Image& deviceGray) const;
  platform::Image invert(const platform::Image& image) const;
  // The image unchanged when the curve is empty.
  platform::Image applyCurve(const std::vector<double>& curve, const platform::Image& image) const;
  // n × 1 strip of 16-bit gray values v / 100 limited to 0…1; none for n = 0.
  std::optional<platform::Image> makeCurveGradient(const std::vector<double>& curve) const;

  // The first column of a 1D (or 3D) .cube table in percent; DOMAIN lines are
  // ignored (the table runs from 0 to 1). None without a positive declared
  // size, without values, with fewer values than declared or than 2, or when
  // a value kept lies outside 0 to 1. Reads text only: the caller decodes
  // the file.
  static std::optional<std::vector<double>> readCubeLUT(std::string_view text);
  // Why readCubeLUT refuses a table that holds too few values, said after
  // the file's name ("declares 17 values but holds only 1; ..."); none for
  // every other text.
  static std::optional<std::string> cubeLUTShortfall(std::string_view text);

 private:
  // The declared size and every data line's first number, as written.
  struct CubeTable {
    std::int64_t declared = 0;
    std::vector<double> values;
    bool isCut() const;
  };
  static CubeTable readCubeTable(std::string_view text);
};

}  // namespace app
