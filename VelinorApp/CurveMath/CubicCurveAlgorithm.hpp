#pragma once
// The piecewise cubic Bezier fit through points: one segment per pair of
// neighbouring points, with continuous first and second derivatives. A new
// object per computation.

#include "VelinorApp/CurveMath/Point.hpp"

#include <optional>
#include <vector>

namespace app {

struct CubicCurveSegment {
  point controlPoint1;
  point controlPoint2;
};

class CubicCurveAlgorithm {
 public:
  std::vector<std::optional<point>> firstControlPoints;
  std::vector<std::optional<point>> secondControlPoints;

  // Fewer than two points give no segment.
  std::vector<CubicCurveSegment> controlPoints(const std::vector<point>& points);
};

}  // namespace app
