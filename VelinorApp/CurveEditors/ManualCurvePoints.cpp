/*
 * Converts curve values, Photoshop points and typed percentages to editor points by scaling each
 * axis to the given width and height.
 */
#include "VelinorApp/CurveEditors/ManualCurvePoints.hpp"

#include <algorithm>
#include <cmath>

namespace app {

bool isStraightManualCurve(const std::vector<double>& curve) {
  const std::size_t n = curve.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A single value is compared with 0, since n - 1 would be a zero divisor.
    const double line = n == 1 ? 100.0 * double(i) : 100.0 * double(i) / double(n - 1);
    // Negated so that a NaN value counts as not straight.
    if (!(std::fabs(curve[i] - line) < 0.01)) return false;
  }
  return true;
}

std::vector<CGPoint> fivePointsFromCurve(const std::vector<double>& curve, double width, double height) {
  std::vector<CGPoint> points;
  if (curve.size() != 256) return points;
  for (double fraction : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    // Only the value is read at the rounded step: the second point takes step 64 but stands at
    // exactly a quarter of the width.
    const auto k = std::size_t(std::round(fraction * 255));
    points.push_back({fraction * width, curve[k] / 100 * height});
  }
  return points;
}

std::vector<CGPoint> viewPointsFromACV(const ACVPoints& acv, double width, double height) {
  std::vector<CGPoint> points;
  for (const auto& [output, input] : acv)
    points.push_back({(1 - input / 255.0) * width, (1 - output / 255.0) * height});
  // Flipping the axis makes ascending inputs descend in x, so the order is turned back.
  std::reverse(points.begin(), points.end());
  return points;
}

std::optional<CGPoint> typedControlPoint(CGPoint current, int index, int count, double inputPercent,
                                         double outputPercent, double width, double height) {
  if (index < 0 || index >= count) return std::nullopt;
  // NaN is replaced first because std::clamp would let it through.
  const double input = std::clamp(std::isnan(inputPercent) ? 0.0 : inputPercent, 0.0, 100.0);
  const double output = std::clamp(std::isnan(outputPercent) ? 0.0 : outputPercent, 0.0, 100.0);
  const bool end = index == 0 || index == count - 1;
  return CGPoint{end ? current.x : width * input / 100, height * output / 100};
}

}  // namespace app
