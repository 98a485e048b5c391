/*
 * Undoes the Lab cube-root coding per axis, then scales by the white; L 100 with a and b at 0
 * gives the white itself.
 */
#include "VelinorApp/Common/CIEXYZ.hpp"

namespace app {

CIEXYZ labToXYZ(double L, double a, double b) {
  const double fy = (L + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  const auto f = [](double t) {
    const double cube = t * t * t;
    return cube > 0.008856451679035631 ? cube : (t - 16.0 / 116.0) / 7.787;
  };
  return {f(fx) * 96.42, f(fy) * 100, f(fz) * 82.49};
}

}  // namespace app
