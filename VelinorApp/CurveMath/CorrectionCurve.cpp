#include "VelinorApp/CurveMath/CorrectionCurve.hpp"

#include "VelinorApp/CurveMath/IsotonicFit.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The fractional index at which a non-decreasing response u reaches x: the
// first index of an equal value, else the straight line of the segment around
// it; beyond either end along the end segment, or at the end when that
// segment is level. Not a number for a response that never changes.
double positionIn(const std::vector<double>& u, double x) {
  const std::size_t m = u.size();
  if (!std::isfinite(x) || !(u[m - 1] > u[0])) return std::nan("");
  if (x < u[0]) return u[1] > u[0] ? (x - u[0]) / (u[1] - u[0]) : 0.0;
  if (x > u[m - 1]) {
    const double lo = u[m - 2], hi = u[m - 1];
    return hi > lo ? static_cast<double>(m - 2) + (x - lo) / (hi - lo) : static_cast<double>(m - 1);
  }
  const auto j = static_cast<std::size_t>(std::lower_bound(u.begin(), u.end(), x) - u.begin());
  if (u[j] == x) return static_cast<double>(j);
  return static_cast<double>(j - 1) + (x - u[j - 1]) / (u[j] - u[j - 1]);
}

}  // namespace

std::optional<std::vector<double>> inverseLookup(const std::vector<double>& measured,
                                                 const std::vector<double>& target, CorrectionFallback fallback) {
  const std::size_t n = target.size();
  if (n < 2) return std::nullopt;
  const std::size_t m = measured.size();
  const double G = 100.0 / static_cast<double>(std::max<std::size_t>(m, 2) - 1);
  auto fallbackValue = [&](std::size_t i) {
    return fallback == CorrectionFallback::hundred ? 100.0 : static_cast<double>(i) * G;
  };
  std::vector<double> result(n, 0.0);
  result[n - 1] = 100;
  const bool usable =
      m >= 2 && std::all_of(measured.begin(), measured.end(), [](double v) { return std::isfinite(v); });
  if (!usable) {
    for (std::size_t i = 1; i + 1 < n; ++i) result[i] = fallbackValue(i);
    return result;
  }
  const double F = 100.0 / static_cast<double>(m - 1);
  // The response keeps the direction of its ends (L* falls as ink is added,
  // SCTV and density rise). Made monotone that way first: a measured
  // reversal would otherwise fold the correction back on itself and the
  // printer would lay down less ink at a darker step.
  const bool rising = measured[m - 1] > measured[0];
  const double sign = rising ? 1 : -1;
  std::vector<double> u = isotonicFit(measured, rising);
  for (double& v : u) v *= sign;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double value = positionIn(u, sign * target[i]) * F;
    result[i] = std::isfinite(value) ? value : fallbackValue(i);
  }
  return result;
}

CorrectionCurve::CorrectionCurve(std::optional<std::vector<double>> densities,
                                 std::optional<std::vector<double>> target)
    : densitiesToCorrect(std::move(densities)), finalTargetArray(std::move(target)) {
  if (!densitiesToCorrect || !finalTargetArray) return;
  correctionCurveArray = inverseLookup(*densitiesToCorrect, *finalTargetArray, CorrectionFallback::hundred);
}

}  // namespace app
