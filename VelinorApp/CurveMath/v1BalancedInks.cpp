/*
 * Rescales ink curves so that their sum at index i meets the target tone i, then smooths each
 * curve. recompute derives the sums, the gaps to the targets and the balanced curves in that
 * order, each from the one before. The targets are set once in the constructor, and update reuses
 * them for the new curves.
 */
#include "VelinorApp/CurveMath/v1BalancedInks.hpp"

#include <algorithm>
#include <cmath>

namespace app {

std::vector<double> inkSums(const std::vector<std::vector<double>>& curves) {
  if (curves.empty()) return {};
  if (curves.size() == 1) return curves[0];
  const std::size_t n = curves[0].size();
  for (const auto& curve : curves)
    if (curve.size() < n) return {};
  std::vector<double> sum(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (const auto& curve : curves) sum[i] += curve[i];
  return sum;
}

std::vector<double> smoothedNonNegative(const std::vector<double>& values) {
  std::vector<double> result(values);
  for (std::size_t i = 1; i + 1 < values.size(); ++i) {
    // The mean reads values, not result, so a smoothed neighbour does not feed the next one: 0, 3,
    // 9 gives 4 in the middle.
    const double mean = (values[i - 1] + values[i] + values[i + 1]) / 3;
    result[i] = mean > 0 ? mean : 0;
  }
  return result;
}

std::vector<std::vector<double>> balancedInks(const std::vector<std::vector<double>>& curves,
                                              const std::vector<double>& inkSum, const std::vector<double>& inkDif) {
  // A single curve is returned as it is, neither scaled nor smoothed.
  if (curves.size() <= 1) return curves;
  const std::size_t n = curves[0].size();
  std::vector<std::vector<double>> result;
  for (const auto& curve : curves) {
    std::vector<double> balanced(n, 0.0);
    for (std::size_t i = 0; i < n && i < curve.size(); ++i) {
      // A sum or difference missing at a point counts as a zero sum there.
      const double sum = i < inkSum.size() ? inkSum[i] : 0;
      const double dif = i < inkDif.size() ? inkDif[i] : 0;
      // This equals the curve times target / sum: inks of 10 and 30 at tone 50 have a gap of 10
      // and become 12.5 and 37.5. A zero sum gives a non-finite result, which the next line turns
      // into 0.
      const double r = curve[i] + curve[i] / sum * dif;
      balanced[i] = std::isfinite(r) ? r : 0;
    }
    result.push_back(smoothedNonNegative(balanced));
  }
  return result;
}

v1BalancedInks::v1BalancedInks(std::vector<std::vector<double>> curves) {
  const std::size_t n = curves.empty() ? 0 : curves[0].size();
  for (std::size_t i = 0; i < n; ++i) stepValueArray.push_back(static_cast<double>(i));
  partitionedInkArrays = std::move(curves);
  recompute();
}

void v1BalancedInks::update(std::vector<std::vector<double>> curves) {
  partitionedInkArrays = std::move(curves);
  recompute();
}

void v1BalancedInks::recompute() {
  inkSum = inkSums(partitionedInkArrays);
  // If a short curve left inkSum empty, n is 0 and balancedInks yields all zeros for several
  // curves.
  const std::size_t n = std::min(stepValueArray.size(), inkSum.size());
  inkDif.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inkDif[i] = stepValueArray[i] - inkSum[i];
  balancedInkArrays = balancedInks(partitionedInkArrays, inkSum, inkDif);
}

}  // namespace app
