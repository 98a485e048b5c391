/*
 * Joins the control points from CubicCurveAlgorithm with the input points, samples each cubic
 * segment at a step set by its width, and then splits the samples into x and y lists of equal
 * length.
 */
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"

#include "VelinorApp/CurveMath/CubicCurveAlgorithm.hpp"

#include <cmath>

namespace app {

FWBezierCurveD::FWBezierCurveD(const std::vector<double>& xs, const std::vector<double>& ys) {
  outputXArray.emplace();
  outputYArray.emplace();
  if (xs.size() != ys.size() || xs.size() < 3) return;
  std::vector<point> points;
  for (std::size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i]});
  CubicCurveAlgorithm algorithm;
  const auto segments = algorithm.controlPoints(points);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const point p0 = points[i], p1 = points[i + 1];
    const point c1 = segments[i].controlPoint1, c2 = segments[i].controlPoint2;
    // A segment 0.1 wide in x gives 1 / 2 = 0.5, so it is sampled at t = 0, 0.5 and 1.
    const double delta = 1 / (20 * std::fabs(p1.x - p0.x));
    // A zero or undefined step would never leave the segment: one sample.
    const bool stepping = delta > 0 && std::isfinite(delta);
    for (double t = 0; t <= 1; t += delta) {
      const double s = 1 - t;
      outputPoints.push_back(s * s * s * p0 + 3 * t * s * s * c1 + 3 * t * t * s * c2 + t * t * t * p1);
      if (!stepping) break;
    }
  }
  for (const point& p : outputPoints) {
    outputXArray->push_back(p.x);
    outputYArray->push_back(p.y < 0 ? 0 : p.y);
  }
}

}  // namespace app
