/*
 * Maps points through 3 × 3 projective matrices, chains and inverts them, and finds the one that
 * carries four points onto four others. `homography` writes two linear equations per point pair
 * and hands the 8 × 8 system to `solveLinearSystem`; the eight unknowns become the matrix, with
 * its last value fixed at 1. Failures come back as none, except in `map`, whose result can be
 * non-finite.
 */
#include "VelinorApp/ScannedTarget/Homography.hpp"

#include <cmath>
#include <utility>

namespace app {

Homography Homography::fromAffine(const platform::AffineTransform& t) {
  // Rows take a, c, tx and b, d, ty, so `map` gives x' = a·x + c·y + tx. The last row keeps the
  // divisor at 1.
  return Homography{{t.a, t.c, t.tx, t.b, t.d, t.ty, 0, 0, 1}};
}

platform::Point Homography::map(platform::Point p) const {
  // `d` is zero for points on the line the map sends to infinity; the result is then infinite or
  // NaN, and callers have to test for it.
  const double d = h[6] * p.x + h[7] * p.y + h[8];
  return {(h[0] * p.x + h[1] * p.y + h[2]) / d, (h[3] * p.x + h[4] * p.y + h[5]) / d};
}

Homography Homography::then(const Homography& next) const {
  Homography r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      // Points are column vectors, so the map applied first stands on the right: next × this.
      // Swapping the factors would reverse the order of the maps.
      for (int k = 0; k < 3; ++k) sum += next.h[i * 3 + k] * h[k * 3 + j];
      r.h[i * 3 + j] = sum;
    }
  return r;
}

std::optional<Homography> Homography::inverted() const {
  const auto& m = h;
  // Cofactors of the first row. They give the determinant and, divided by it, the first column of
  // the inverse.
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // A NaN determinant would pass the size test, as comparisons with NaN are false, hence the
  // separate finiteness test.
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return std::nullopt;
  Homography r;
  r.h = {c00 / det,
         (m[2] * m[7] - m[1] * m[8]) / det,
         (m[1] * m[5] - m[2] * m[4]) / det,
         c01 / det,
         (m[0] * m[8] - m[2] * m[6]) / det,
         (m[2] * m[3] - m[0] * m[5]) / det,
         c02 / det,
         (m[1] * m[6] - m[0] * m[7]) / det,
         (m[0] * m[4] - m[1] * m[3]) / det};
  return r;
}

std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> a,
                                                     std::vector<double> rhs) {
  const std::size_t n = a.size();
  if (rhs.size() != n) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i].size() != n) return std::nullopt;
    // The right-hand side becomes column n, so row swaps and eliminations carry it along; this is
    // why the inner loop below runs to l <= n.
    a[i].push_back(rhs[i]);
  }
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t pivot = j;
    for (std::size_t k = j + 1; k < n; ++k)
      if (std::abs(a[k][j]) > std::abs(a[pivot][j])) pivot = k;
    std::swap(a[j], a[pivot]);
    // Also catches NaN: a comparison with it is false.
    if (!(std::abs(a[j][j]) >= 1e-10)) return std::nullopt;
    for (std::size_t k = j + 1; k < n; ++k) {
      const double f = a[k][j] / a[j][j];
      for (std::size_t l = j; l <= n; ++l) a[k][l] -= f * a[j][l];
    }
  }
  std::vector<double> x(n, 0.0);
  // Back substitution from the last row up: each row needs only the unknowns already found. The
  // index is unsigned, so it is tested before it is decremented.
  for (std::size_t i = n; i-- > 0;) {
    double sum = a[i][n];
    for (std::size_t l = i + 1; l < n; ++l) sum -= a[i][l] * x[l];
    x[i] = sum / a[i][i];
  }
  return x;
}

std::optional<Homography> homography(const std::vector<platform::Point>& from,
                                     const std::vector<platform::Point>& to) {
  if (from.size() != 4 || to.size() != 4) return std::nullopt;
  std::vector<std::vector<double>> rows;
  std::vector<double> rhs;
  for (std::size_t k = 0; k < 4; ++k) {
    const double x = from[k].x, y = from[k].y, u = to[k].x, v = to[k].y;
    // From u = (h11 x + h12 y + h13) / (h31 x + h32 y + 1), multiplied out so that the unknowns
    // stand alone. For (2, 3) going to (5, 7) the rows are 2 3 1 0 0 0 -10 -15 with right side 5,
    // and 0 0 0 2 3 1 -14 -21 with right side 7.
    rows.push_back({x, y, 1, 0, 0, 0, -u * x, -u * y});
    rhs.push_back(u);
    rows.push_back({0, 0, 0, x, y, 1, -v * x, -v * y});
    rhs.push_back(v);
  }
  const auto solution = solveLinearSystem(std::move(rows), std::move(rhs));
  if (!solution) return std::nullopt;
  const auto& s = *solution;
  return Homography{{s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], 1}};
}

}  // namespace app
