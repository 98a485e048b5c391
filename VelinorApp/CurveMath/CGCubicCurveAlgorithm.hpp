#pragma once
// The views' copy of the Bezier fit of CubicCurveAlgorithm, over CGPoint.

#include "VelinorApp/CurveMath/Point.hpp"

#include <optional>
#include <vector>

namespace app {

struct CGCubicCurveSegment {
  CGPoint controlPoint1;
  CGPoint controlPoint2;
};

class CGCubicCurveAlgorithm {
 public:
  std::vector<std::optional<CGPoint>> firstControlPoints;
  std::vector<std::optional<CGPoint>> secondControlPoints;

  std::vector<CGCubicCurveSegment> controlPoints(const std::vector<CGPoint>& points);
};

}  // namespace app
