#include "VelinorApp/CurveMath/CubicCurveAlgorithm.hpp"

#include "VelinorApp/CurveMath/BezierControlPoints.hpp"

namespace app {

std::vector<CubicCurveSegment> CubicCurveAlgorithm::controlPoints(const std::vector<point>& points) {
  return detail::bezierSegments<CubicCurveSegment>(points, firstControlPoints, secondControlPoints);
}

}  // namespace app
