/*
 * Runs the shared Bezier solver over view points and pairs its two result lists into segments.
 */
#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"

#include "VelinorApp/CurveMath/BezierControlPoints.hpp"

namespace app {

std::vector<CGCubicCurveSegment> CGCubicCurveAlgorithm::controlPoints(const std::vector<CGPoint>& points) {
  auto solved = detail::bezierControlPoints(points);
  std::vector<CGCubicCurveSegment> segments;
  for (std::size_t i = 0; i < solved.first.size(); ++i) segments.push_back({*solved.first[i], *solved.second[i]});
  // The member lists are appended to, so on a reused object they also hold earlier results, while
  // the return value covers this call alone.
  firstControlPoints.insert(firstControlPoints.end(), solved.first.begin(), solved.first.end());
  secondControlPoints.insert(secondControlPoints.end(), solved.second.begin(), solved.second.end());
  return segments;
}

}  // namespace app
