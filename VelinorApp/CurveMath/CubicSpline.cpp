/*
 * Builds a parametric cubic spline through points. Construction solves one tridiagonal system for
 * the tangents at the knots, then derives each segment's coefficients from its two end points and
 * tangents; evaluation gives every segment an equal share of the range 0 to 1, whatever its
 * length.
 */
#include "VelinorApp/CurveMath/CubicSpline.hpp"

#include "VelinorApp/CurveMath/LaPackError.hpp"
#include "VelinorApp/CurveMath/TridiagonalSolver.hpp"

#include <algorithm>
#include <cmath>

namespace app {

// Needs at least one point, because the diagonal's ends are written; the constructor's size check
// ensures it.
std::vector<CubicSpline::Vector> CubicSpline::solveTangents(const std::vector<Vector>& p) {
  const std::size_t n = p.size();
  std::vector<std::vector<double>> columns(2, std::vector<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& next = p[i + 1 < n ? i + 1 : i];
    const Vector& previous = p[i > 0 ? i - 1 : i];
    columns[0][i] = 3 * (next.x - previous.x);
    columns[1][i] = 3 * (next.y - previous.y);
  }
  std::vector<double> diagonal(n, 4.0);
  // The end rows, 2 on the diagonal with one-sided differences, make the second derivative zero at
  // both ends.
  diagonal.front() = 2;
  diagonal.back() = 2;
  // The solver overwrites columns with the solution, read back below as tangents.
  const long status =
      solvePositiveDefiniteTridiagonal(diagonal, std::vector<double>(n > 0 ? n - 1 : 0, 1.0), columns);
  if (status != 0) throw LaPackError::fromStatus(status);
  std::vector<Vector> tangents(n);
  for (std::size_t i = 0; i < n; ++i) tangents[i] = {columns[0][i], columns[1][i]};
  return tangents;
}

CubicSpline::CubicSpline(const std::vector<Vector>& p) {
  if (p.size() < 2) return;
  std::vector<Vector> m;
  try {
    m = solveTangents(p);
  } catch (const LaPackError&) {
    // A failed solve leaves no segments, so point gives {0, 0} and knots is empty.
    return;
  }
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    CubicCurve segment;
    segment.a = p[i];
    segment.b = m[i];
    segment.c = 3.0 * (p[i + 1] + (-1.0) * p[i]) + (-2.0) * m[i] + (-1.0) * m[i + 1];
    segment.d = 2.0 * (p[i] + (-1.0) * p[i + 1]) + m[i] + m[i + 1];
    cubicCurves.push_back(segment);
  }
}

CubicSpline::Vector CubicSpline::point(double u) const {
  if (cubicCurves.empty()) return {0, 0};
  if (u >= 1) return cubicCurves.back().endPoint();
  // Written as a negation so that NaN also takes the start point instead of reaching the index
  // cast.
  if (!(u >= 0)) return cubicCurves.front().a;
  const double s = u * static_cast<double>(cubicCurves.size());
  const double k = std::floor(s);
  // With 4 segments, u = 0.6 gives s = 2.4, so segment 2 is evaluated at 0.4. The minimum covers a
  // product that rounds up to the segment count.
  const std::size_t index = std::min(static_cast<std::size_t>(k), cubicCurves.size() - 1);
  return cubicCurves[index].point(s - static_cast<double>(index));
}

std::vector<CubicSpline::Vector> CubicSpline::knots() const {
  std::vector<Vector> result;
  for (const auto& segment : cubicCurves) result.push_back(segment.a);
  if (!cubicCurves.empty()) result.push_back(cubicCurves.back().endPoint());
  return result;
}

}  // namespace app
