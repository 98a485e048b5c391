/*
 * Turns XYZ into linear RGB by a matrix and then encodes; negative channels take the linear
 * branch, so pow does not see them.
 */
#include "VelinorApp/Common/XYZToSRGB.hpp"

#include <cmath>

namespace app {

SRGBComponents xyzToSRGB(double x, double y, double z) {
  x /= 100;
  y /= 100;
  z /= 100;
  const auto encode = [](double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; };
  return {encode(3.134187 * x - 1.617209 * y - 0.490694 * z), encode(-0.978749 * x + 1.91613 * y + 0.033433 * z),
          encode(0.071964 * x - 0.228994 * y + 1.405754 * z)};
}

}  // namespace app
