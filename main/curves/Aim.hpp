#pragma once
#include <cmath>

namespace tool {

// The response a correction aims for, as a fraction of the paper-to-full-ink
// range: lightness in proportion to ink, or density rising to 2.0.
enum class Aim { linearLightness, linearDensity };

inline double aimValue(Aim aim, double x) {
  if (aim == Aim::linearLightness) return x;
  return (1.0 - std::pow(10.0, -2.0 * x)) / 0.99;
}

}  // namespace tool
