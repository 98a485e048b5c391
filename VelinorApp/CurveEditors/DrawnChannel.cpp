#include "VelinorApp/CurveEditors/DrawnChannel.hpp"

#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int kSteps = 256;

double slope(const CGPoint& from, const CGPoint& to, double fallback) {
  const double dx = to.x - from.x;
  const double s = (to.y - from.y) / dx;
  return dx != 0 && std::isfinite(s) ? s : fallback;
}

// The fit's slope at every point, limited as Fritsch and Carlson do: none at
// a turn or beside a flat run, none against the way a segment runs, and at
// most three times a segment's own slope.
std::vector<double> limitedSlopes(const std::vector<CGPoint>& points) {
  const std::size_t n = points.size();
  std::vector<double> secant(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) secant[i] = slope(points[i], points[i + 1], 0);
  const auto segments = CGCubicCurveAlgorithm().controlPoints(points);
  std::vector<double> m(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && i < segments.size())
      m[i] = slope(points[i], segments[i].controlPoint1, secant[i]);
    else
      m[i] = slope(segments.back().controlPoint2, points[i], secant[n - 2]);
  }
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (secant[i - 1] * secant[i] <= 0) m[i] = 0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (secant[k] == 0) {
      m[k] = m[k + 1] = 0;
      continue;
    }
    if (m[k] * secant[k] < 0) m[k] = 0;
    if (m[k + 1] * secant[k] < 0) m[k + 1] = 0;
    const double a = m[k] / secant[k], b = m[k + 1] / secant[k];
    if (a * a + b * b > 9) {
      const double t = 3 / std::sqrt(a * a + b * b);
      m[k] = t * a * secant[k];
      m[k + 1] = t * b * secant[k];
    }
  }
  return m;
}

// Where each drawn point stands in the loaded list, or -1 when it moved.
std::vector<long> placesInLoaded(const std::vector<CGPoint>& points, const LoadedChannel& loaded) {
  std::vector<long> places;
  for (const CGPoint& p : points) {
    long place = -1;
    for (std::size_t k = 0; k < loaded.xs.size() && k < loaded.ys.size(); ++k)
      if (loaded.xs[k] == p.x && loaded.ys[k] == p.y) place = long(k);
    places.push_back(place);
  }
  return places;
}

}  // namespace

std::vector<double> drawnChannel(const std::vector<double>& xs, const std::vector<double>& ys,
                                 const LoadedChannel* loaded) {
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
    const std::vector<double> m = points.size() >= 3 ? limitedSlopes(points) : std::vector<double>(2, slope(points[0], points[1], 0));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const CGPoint p0 = points[i], p1 = points[i + 1];
      const double h = p1.x - p0.x;
      const int first = std::max(0, int(std::ceil(p0.x)));
      const int last = std::min(kSteps - 1, int(std::floor(p1.x)));
      for (int j = first; j <= last; ++j) {
        const double t = (double(j) - p0.x) / h;
        const double t2 = t * t, t3 = t2 * t;
        const double v = (2 * t3 - 3 * t2 + 1) * p0.y + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * p1.y +
                         (t3 - t2) * h * m[i + 1];
        // Rounding in the sum must not step past either end.
        channel[std::size_t(j)] = std::clamp(v, std::min(p0.y, p1.y), std::max(p0.y, p1.y));
      }
    }
  }
  for (double& v : channel) v = std::clamp(std::round(v), 0.0, 65535.0);
  if (loaded && loaded->values.size() == std::size_t(kSteps)) {
    // Kept steps take the loaded values as they are, unrounded, so they are
    // stored exactly as before; so does the step of a point still in place.
    const std::vector<long> places = placesInLoaded(points, *loaded);
    const auto keep = [&](double from, double to) {
      for (int j = std::max(0, int(std::floor(from))); j <= std::min(kSteps - 1, int(std::ceil(to))); ++j)
        if (double(j) > from && double(j) < to) channel[std::size_t(j)] = loaded->values[std::size_t(j)];
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      if (places[i] >= 0 && places[i + 1] == places[i] + 1) keep(points[i].x, points[i + 1].x);
    // The ends beyond the first and last points, when those are the loaded ones.
    if (places.front() == 0) keep(-1, points.front().x);
    if (places.back() == long(loaded->xs.size()) - 1) keep(points.back().x, kSteps);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double step = std::round(points[i].x);
      if (places[i] >= 0 && std::fabs(points[i].x - step) < 1e-6 && step >= 0 && step < kSteps)
        channel[std::size_t(step)] = loaded->values[std::size_t(step)];
    }
  }
  return channel;
}

}  // namespace app
