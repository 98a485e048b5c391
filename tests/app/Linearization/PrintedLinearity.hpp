#pragma once
// How far a printed ramp of L* strays from the straight line between its
// first and last step.

#include <algorithm>
#include <cmath>
#include <vector>

namespace linearization_test {

inline double largestDistanceFromLinear(const std::vector<double>& lightness) {
  double distance = 0;
  const double last = static_cast<double>(lightness.size() - 1);
  for (std::size_t j = 0; j < lightness.size(); ++j) {
    const double linear = lightness.front() + (lightness.back() - lightness.front()) * double(j) / last;
    distance = std::max(distance, std::fabs(lightness[j] - linear));
  }
  return distance;
}

}  // namespace linearization_test
