/*
 * Scales the encoded channels and cuts those outside the sRGB range at 0 or 255; results stay
 * fractional.
 */
#include "VelinorApp/Common/XYZToSRGB255.hpp"

#include <algorithm>

namespace app {

SRGBComponents xyzToSRGB255(double x, double y, double z) {
  const SRGBComponents c = xyzToSRGB(x, y, z);
  const auto scaled = [](double v) { return std::clamp(v * 255.0, 0.0, 255.0); };
  return {scaled(c.red), scaled(c.green), scaled(c.blue)};
}

}  // namespace app
