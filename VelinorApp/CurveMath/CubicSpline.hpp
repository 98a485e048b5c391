#pragma once
// The natural cubic spline through plane points, one cubic segment per pair of
// neighbouring points, parameter 0 ... 1 over the whole spline.

#include "VelinorApp/Common/CubicCurve.hpp"

#include <vector>

namespace app {

class CubicSpline {
 public:
  using Vector = CubicCurve::Vector;

  // Fewer than two points, or a solve that fails, give no segments.
  explicit CubicSpline(const std::vector<Vector>& points);

  std::vector<CubicCurve> cubicCurves;

  // (0, 0) without segments; the end for u >= 1, the first point for u < 0.
  Vector point(double u) const;
  std::vector<Vector> knots() const;

  // The tangents of the natural spline; throws LaPackError when the solve fails.
  static std::vector<Vector> solveTangents(const std::vector<Vector>& points);
};

}  // namespace app
