/*
 * Works out lightness percentages along a Lab ramp and the Lab colour of an XYZ triple by direct
 * arithmetic.
 */
#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"

#include <cmath>

namespace app {

std::vector<shared::CIELab> lightnessPercentPairs(const std::vector<shared::CIELab>& ramp) {
  std::vector<shared::CIELab> result;
  if (ramp.empty()) return result;
  const double first = ramp.front().L;
  const double last = ramp.back().L;
  const double range = first - last;
  result.reserve(ramp.size());
  for (const auto& value : ramp) {
    // With ends at 95 and 15, an L* of 55 reads 40 / 80 * 100 = 50. Values outside the ends fall
    // below 0 or above 100.
    const double L = range == 0 ? 100.0 : (value.L - last) / range * 100.0;
    result.emplace_back(L, value.a, value.b);
  }
  return result;
}

shared::CIELab xyzToLab(double x, double y, double z) {
  // The straight branch covers dark values: y = 0 gives 16 / 116, hence an L* of 0.
  const auto f = [](double t) { return t > 0.008856451679035631 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  const double fx = f(x / 96.42);
  const double fy = f(y / 100.0);
  const double fz = f(z / 82.49);
  return shared::CIELab(116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz));
}

}  // namespace app
