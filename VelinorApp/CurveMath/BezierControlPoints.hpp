#pragma once
// The inner control points of a piecewise cubic Bezier curve through points,
// from a tridiagonal system solved by plain elimination. Shared by the two
// copies of the fit (the curve code's points and the views' points).

#include <optional>
#include <vector>

namespace app::detail {

template <typename P>
struct BezierControlPoints {
  std::vector<std::optional<P>> first;
  std::vector<std::optional<P>> second;
};

// Fewer than two points give no segment.
template <typename P>
BezierControlPoints<P> bezierControlPoints(const std::vector<P>& points) {
  BezierControlPoints<P> result;
  if (points.size() < 2) return result;
  const std::size_t n = points.size() - 1;
  if (n == 1) {
    const P c1 = (2.0 * points[0] + points[1]) / 3.0;
    result.first.push_back(c1);
    result.second.push_back(2.0 * c1 - points[0]);
    return result;
  }
  std::vector<double> a(n), b(n), c(n);
  std::vector<P> r(n);
  a[0] = 0;
  b[0] = 2;
  c[0] = 1;
  r[0] = points[0] + 2.0 * points[1];
  for (std::size_t i = 1; i + 1 < n; ++i) {
    a[i] = 1;
    b[i] = 4;
    c[i] = 1;
    r[i] = 4.0 * points[i] + 2.0 * points[i + 1];
  }
  a[n - 1] = 2;
  b[n - 1] = 7;
  c[n - 1] = 0;
  r[n - 1] = 8.0 * points[n - 1] + points[n];
  for (std::size_t i = 1; i < n; ++i) {
    const double m = a[i] / b[i - 1];
    b[i] = b[i] - m * c[i - 1];
    r[i] = r[i] - m * r[i - 1];
  }
  std::vector<P> c1(n);
  c1[n - 1] = r[n - 1] / b[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) c1[i] = (r[i] - c[i] * c1[i + 1]) / b[i];
  for (std::size_t i = 0; i < n; ++i) {
    result.first.push_back(c1[i]);
    result.second.push_back(i + 1 < n ? 2.0 * points[i + 1] - c1[i + 1] : (points[n] + c1[n - 1]) / 2.0);
  }
  return result;
}

}  // namespace app::detail
