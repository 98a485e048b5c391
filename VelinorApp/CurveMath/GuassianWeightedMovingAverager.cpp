/*
 * Smooths a list by weighted means written into a copy of it, so an entry that is skipped keeps
 * its input value.
 */
#include "VelinorApp/CurveMath/GuassianWeightedMovingAverager.hpp"

#include <algorithm>
#include <cmath>

namespace app::GuassianWeightedMovingAverager {

std::vector<double> average(const std::vector<double>& values, long window) {
  const long n = static_cast<long>(values.size());
  std::vector<double> result(values);
  for (long i = 0; i < n; ++i) {
    const long e = std::min(i, n - 1 - i);
    const long h = std::min(window, 2 * e + 1) / 2;
    if (h <= 0) continue;
    double sum = 0;
    double weights = 0;
    for (long j = i - h; j <= i + h; ++j) {
      // The outermost neighbours have r = 1 and so weight 0. With h = 1 only the centre counts,
      // which means a window of 3 changes nothing.
      const double r = std::fabs(static_cast<double>(i - j) / static_cast<double>(h));
      const double base = 1 - r * r * r;
      const double weight = base * base * base;
      sum += weight * values[static_cast<std::size_t>(j)];
      weights += weight;
    }
    if (weights != 0 && !std::isnan(weights) && !std::isnan(sum)) result[static_cast<std::size_t>(i)] = sum / weights;
  }
  return result;
}

}  // namespace app::GuassianWeightedMovingAverager
