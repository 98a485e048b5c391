#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"

#include "VelinorApp/CurveMath/BezierControlPoints.hpp"

namespace app {

std::vector<CGCubicCurveSegment> CGCubicCurveAlgorithm::controlPoints(const std::vector<CGPoint>& points) {
  return detail::bezierSegments<CGCubicCurveSegment>(points, firstControlPoints, secondControlPoints);
}

}  // namespace app
