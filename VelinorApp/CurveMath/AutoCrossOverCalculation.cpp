/*
 * Places each ink's end on the scale of the inks before it. The constructor copies every limiter's
 * limited L* ramp first, because the chain is then computed from those copies: the last value of
 * the next ramp is located in the current one, and its position is multiplied into a running
 * product.
 */
#include "VelinorApp/CurveMath/AutoCrossOverCalculation.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"

#include <cmath>

namespace app {

std::tuple<std::size_t, double, double> bracketingSegment(const std::vector<double>& v, double x) {
  const std::size_t n = v.size();
  if (n < 2) return {0, 0, 0};
  const std::size_t k = nearestIndex(v, x);
  if (x < v[k]) {
    // Below the last value the final segment is returned, so the caller's line extrapolates past
    // 100.
    if (k == n - 1) return {n - 2, v[n - 1], v[n - 2]};
    return {k, v[k + 1], v[k]};
  }
  if (k == 0) return {0, v[1], v[0]};
  return {k - 1, v[k], v[k - 1]};
}

AutoCrossOverCalculation::AutoCrossOverCalculation(std::shared_ptr<InkLimits> limits)
    : inkLimitArray(std::move(limits)), crossOverPoints{100} {
  if (inkLimitArray)
    for (const auto& limiter : inkLimitArray->limitedInks)
      limitArraysForGraphs.push_back(limiter ? limiter->outputLimitedLabL : std::vector<double>{});
  crossOverPoints = computeCrossOverPoints();
}

std::vector<double> AutoCrossOverCalculation::computeCrossOverPoints() const {
  std::vector<double> points{100};
  double running = 100;
  for (std::size_t i = 0; i + 1 < limitArraysForGraphs.size(); ++i) {
    const auto& current = limitArraysForGraphs[i];
    const auto& next = limitArraysForGraphs[i + 1];
    // A lighter ink without values cannot end anywhere: treated as the
    // darker ink's full ramp.
    double p = 100;
    if (current.size() >= 2 && !next.empty()) {
      const double c = next.back();
      const double s = 100.0 / static_cast<double>(current.size() - 1);
      // With current {90, 60, 30} and c = 54 the step s is 50 and the segment runs from 60 to 30,
      // giving 50 * (-6 / -30) + 50 = 60.
      const auto [lo, vHi, vLo] = bracketingSegment(current, c);
      p = static_cast<double>(lo) * s;
      if (vHi - vLo != 0) {
        const double q = s * (c - vLo) / (vHi - vLo) + static_cast<double>(lo) * s;
        if (std::isfinite(q)) p = q;
      }
    }
    running = running / 100 * p;
    points.push_back(running);
  }
  return points;
}

}  // namespace app
