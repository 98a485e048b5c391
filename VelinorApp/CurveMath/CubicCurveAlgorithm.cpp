/*
 * Runs the shared Bezier solver over the curve code's points and pairs its results into segments.
 */
#include "VelinorApp/CurveMath/CubicCurveAlgorithm.hpp"

#include "VelinorApp/CurveMath/BezierControlPoints.hpp"

namespace app {

std::vector<CubicCurveSegment> CubicCurveAlgorithm::controlPoints(const std::vector<point>& points) {
  auto solved = detail::bezierControlPoints(points);
  std::vector<CubicCurveSegment> segments;
  // The solver fills both lists to equal length with set values, which makes the shared index and
  // the dereferences valid.
  for (std::size_t i = 0; i < solved.first.size(); ++i) segments.push_back({*solved.first[i], *solved.second[i]});
  firstControlPoints.insert(firstControlPoints.end(), solved.first.begin(), solved.first.end());
  secondControlPoints.insert(secondControlPoints.end(), solved.second.begin(), solved.second.end());
  return segments;
}

}  // namespace app
