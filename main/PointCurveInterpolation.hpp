#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/CorrectionCurve.hpp"
#include "main/PointCurve.hpp"

namespace tool {

// The candidate models of the line Lightroom draws through a tone curve's
// control points, and the rendering of a point curve under one of them.
class PointCurveInterpolation {
 public:
  enum Model { linear, catmullRom, naturalCubic, monotoneCubic };

  // Settled by the probe experiment: Lightroom draws a natural cubic spline.
  static constexpr Model lightroom = naturalCubic;
  static constexpr bool lightroomModelIsMeasured = true;

  static const std::vector<Model>& allCases();
  static std::string rawValue(Model model);
  static std::optional<Model> fromRawValue(const std::string& raw);

  // points: (x, y) pairs with x increasing. Held flat outside their span.
  static std::function<double(double)> makeEvaluator(Model model, const std::vector<std::pair<double, double>>& points);
  // Samples at k / (N - 1), clamped to 0 ... 1.
  static CorrectionCurve render(Model model, const PointCurve& curve, std::int64_t sampleCount = 256);
};

}  // namespace tool
