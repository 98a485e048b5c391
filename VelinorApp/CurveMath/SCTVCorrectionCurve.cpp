/*
 * Turns Lab measurements into a tone curve from 0 to 100. The list must run from paper to darkest
 * patch, because make takes the first entry as paper white and the last as the darkest without
 * searching.
 */
#include "VelinorApp/CurveMath/SCTVCorrectionCurve.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"

#include <cmath>

namespace app {

std::array<double, 3> SCTVCorrectionCurve::vValues(const shared::CIELab& lab) {
  // Lab 50, 50, 20 gives 61.6, 50 and 38.4.
  return {lab.L + 116 * lab.a / 500, lab.L, lab.L - 116 * lab.b / 200};
}

std::optional<SCTVCorrectionCurve> SCTVCorrectionCurve::make(const std::vector<shared::CIELab>& measurements) {
  if (measurements.empty()) return std::nullopt;
  SCTVCorrectionCurve curve;
  curve.inputMeasurements = measurements;
  curve.paperWhite = vValues(measurements.front());
  curve.dMax = vValues(measurements.back());
  const std::size_t n = measurements.size();
  curve.linearTarget = ramp(static_cast<long>(n), 100, -100.0 / (static_cast<double>(n) - 1));
  auto squaredDistance = [&](const std::array<double, 3>& v) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += (v[i] - curve.paperWhite[i]) * (v[i] - curve.paperWhite[i]);
    return sum;
  };
  const double den = squaredDistance(curve.dMax);
  std::vector<double> sctv;
  sctv.reserve(n);
  // Equal end colours make den 0 and each entry 0, which the range test below then rejects. A
  // single measurement ends the same way.
  for (const auto& lab : measurements) sctv.push_back(den > 0 ? 100 * std::sqrt(squaredDistance(vValues(lab)) / den) : 0);
  const double first = sctv.front();
  const double range = sctv.back() - first;
  if (!(range != 0) || !std::isfinite(range)) return std::nullopt;
  // Distances of 0, 30 and 60 from paper come out as 0, 50 and 100.
  for (double& v : sctv) v = 100 * (v - first) / range;
  curve.sctvCurve = std::move(sctv);
  return curve;
}

}  // namespace app
