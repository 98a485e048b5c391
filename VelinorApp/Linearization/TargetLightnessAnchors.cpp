/*
 * Builds nine falling target anchors from a lightness ramp. The ends come straight from the ramp;
 * the inner ones are drafted from values partway along it, lifted to a floor set by the next
 * anchor, then forced to fall. The passes keep that order because each works on what the one
 * before left.
 */
#include "VelinorApp/Linearization/TargetLightnessAnchors.hpp"

#include <cmath>
#include <cstddef>

namespace app {

namespace {

// y when x <= y, else x: a NaN on either side keeps x.
double maxOf(double x, double y) { return x <= y ? y : x; }

}  // namespace

std::array<double, 9> targetLightnessAnchors(const std::vector<double>& ramp) {
  const std::vector<double> p = ramp.empty() ? std::vector<double>{0.0} : ramp;
  const std::size_t n = p.size();
  const double last = static_cast<double>(n - 1);
  // With 256 values, last is 255 and the two picks land on indexes 127 and 217.
  const auto i1 = static_cast<std::size_t>(std::round(last * 0.4980392156862745));
  const auto i2 = static_cast<std::size_t>(std::round(last * 0.8509803921568627));
  const double l0 = p.front();
  const double ln = p.back();
  const double m = p[i1];
  const double s = p[i2];
  const double f = m == 55 ? (m + (-50)) * (-0.25) + m : 55;

  std::array<double, 9> a{};
  a[0] = l0;
  a[2] = (l0 + f) / 1.975;
  a[1] = (l0 + a[2]) / 1.95;
  a[3] = (f + a[2]) * 0.5;
  a[4] = f;

  const double b = (s + (-16)) / (-3) + s;
  const double c = (l0 - ln) / 100;
  const double g = (f + b) * 0.4875;
  a[8] = ln;
  a[7] = maxOf((ln + b) * 0.4625, (0.4 * c) * 7 + ln);
  a[6] = maxOf(b, (0.6 * c) * 8 + a[7]);
  a[5] = maxOf(g, (0.7 * c) * 17.5 + a[6]);

  const auto& t = targetLightnessAnchorPositions;
  const double d = c * 0.3;
  // Runs downward because each floor builds on a[k + 1], which has to be settled first.
  for (int k = 4; k >= 1; --k) a[k] = maxOf(a[k], (t[k + 1] - t[k]) * d + a[k + 1]);
  for (std::size_t k = 1; k < 9; ++k) {
    if (!(a[k] < a[k - 1])) a[k] = a[k - 1] + (-0.01);
  }
  return a;
}

}  // namespace app
