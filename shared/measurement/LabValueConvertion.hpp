#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/ColorSample.hpp"

#include <array>
#include <optional>
#include <vector>

namespace shared {

// Sampled sRGB to Lab on the D65 white, with no adaptation to D50: the same
// numbers the scanned-target window has always shown.
struct LabValueConvertion {
  double labL = 0;
  double labA = 0;
  double labB = 0;
  std::optional<CIELab> cielab;

  // The sample needs at least three components.
  explicit LabValueConvertion(const ColorSample& rgbSample);

  // [L*, a*, b*] of encoded sRGB (first three components; the rest ignored).
  static std::array<double, 3> convertRGBtoLAB(const std::vector<double>& rgb);
};

}  // namespace shared
