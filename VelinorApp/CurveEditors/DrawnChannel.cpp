#include "VelinorApp/CurveEditors/DrawnChannel.hpp"

#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int kSteps = 256;

CGPoint bezier(const CGPoint& p0, const CGPoint& c1, const CGPoint& c2, const CGPoint& p1, double t) {
  const double s = 1 - t;
  return s * s * s * p0 + 3 * t * s * s * c1 + 3 * t * t * s * c2 + t * t * t * p1;
}

// The fit's value at x within one segment, from samples fine enough that
// reading between two of them is well below one .quad unit.
double segmentValue(const CGPoint& p0, const CGPoint& c1, const CGPoint& c2, const CGPoint& p1, double x) {
  const int samples = 16 + 32 * int(std::ceil(p1.x - p0.x));
  CGPoint previous = p0;
  for (int k = 1; k <= samples; ++k) {
    const CGPoint next = bezier(p0, c1, c2, p1, double(k) / samples);
    const double lo = std::min(previous.x, next.x), hi = std::max(previous.x, next.x);
    if (x >= lo && x <= hi) {
      if (hi == lo) return next.y;
      const double f = (x - previous.x) / (next.x - previous.x);
      return previous.y + f * (next.y - previous.y);
    }
    previous = next;
  }
  // A segment whose x turns back past x: the straight line between its ends.
  return p0.y + (x - p0.x) / (p1.x - p0.x) * (p1.y - p0.y);
}

}  // namespace

std::vector<double> drawnChannel(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<CGPoint> points;
  for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) points.push_back({xs[i], ys[i]});
  if (points.empty()) return {};
  std::stable_sort(points.begin(), points.end(), [](const CGPoint& a, const CGPoint& b) { return a.x < b.x; });
  points.erase(std::unique(points.begin(), points.end(), [](const CGPoint& a, const CGPoint& b) { return a.x == b.x; }),
               points.end());

  std::vector<double> channel(kSteps, points.front().y);
  for (int j = 0; j < kSteps; ++j)
    if (double(j) >= points.back().x) channel[std::size_t(j)] = points.back().y;

  if (points.size() >= 2) {
    std::vector<CGCubicCurveSegment> segments;
    if (points.size() >= 3) segments = CGCubicCurveAlgorithm().controlPoints(points);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const CGPoint p0 = points[i], p1 = points[i + 1];
      const int first = std::max(0, int(std::ceil(p0.x)));
      const int last = std::min(kSteps - 1, int(std::floor(p1.x)));
      const double low = std::min(p0.y, p1.y), high = std::max(p0.y, p1.y);
      double reached = p0.y;  // the value the segment has run to so far
      for (int j = first; j <= last; ++j) {
        double v = i < segments.size()
                       ? segmentValue(p0, segments[i].controlPoint1, segments[i].controlPoint2, p1, double(j))
                       : p0.y + (double(j) - p0.x) / (p1.x - p0.x) * (p1.y - p0.y);
        if (double(j) == p0.x) v = p0.y;
        if (double(j) == p1.x) v = p1.y;
        v = std::clamp(v, low, high);
        reached = p1.y >= p0.y ? std::max(reached, v) : std::min(reached, v);
        channel[std::size_t(j)] = reached;
      }
    }
  }
  for (double& v : channel) v = std::clamp(std::round(v), 0.0, 65535.0);
  return channel;
}

}  // namespace app
