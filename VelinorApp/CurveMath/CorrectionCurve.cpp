#include "VelinorApp/CurveMath/CorrectionCurve.hpp"

#include <algorithm>
#include <cmath>

namespace app {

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
  if (m < 2) {
    for (std::size_t i = 1; i + 1 < n; ++i) result[i] = fallbackValue(i);
    return result;
  }
  const double F = 100.0 / static_cast<double>(m - 1);
  // The segment rule follows the response's direction: for a falling one (L*,
  // which drops as ink is added) a target below the nearest value lies after
  // it; for a rising one (SCTV, density) before it.
  const bool rising = measured[m - 1] > measured[0];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double t = target[i];
    std::size_t d = 0;
    double best = std::fabs(measured[0] - t);
    for (std::size_t j = 1; j < m; ++j) {
      const double distance = std::fabs(measured[j] - t);
      if (distance < best) {
        best = distance;
        d = j;
      }
    }
    const bool after = rising ? !(measured[d] > t) : measured[d] > t;
    std::size_t k;
    if (after) {
      k = d == m - 1 ? m - 2 : d;
    } else {
      k = d == 0 ? 0 : d - 1;
    }
    const double lo = measured[k];
    const double hi = measured[k + 1];
    const double value = (t - lo) * F / (hi - lo) + static_cast<double>(k) * F;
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
