/*
 * Finds the eight free coefficients of a projective map by writing two linear equations for each
 * point pair and reducing the resulting 8 × 8 system.
 */
#include "platform/image/internal/Homography.hpp"

#include <cmath>
#include <utility>

namespace platform::imagedetail {

std::optional<Homography> Homography::through(const std::array<Point, 4>& from, const std::array<Point, 4>& to) {
  double m[8][9] = {};
  for (int k = 0; k < 4; ++k) {
    const double x = from[k].x, y = from[k].y, u = to[k].x, v = to[k].y;
    // From u = (h0·x + h1·y + h2) / (h6·x + h7·y + 1), multiplied out to be linear in h; column 8
    // holds the right-hand side.
    const double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    for (int j = 0; j < 9; ++j) {
      m[2 * k][j] = r0[j];
      m[2 * k + 1][j] = r1[j];
    }
  }
  // Gaussian elimination with partial pivoting, scaled to the largest entry so
  // the singularity test does not depend on the image size.
  double scale = 0;
  for (auto& row : m)
    for (int j = 0; j < 8; ++j) scale = std::max(scale, std::fabs(row[j]));
  if (scale == 0) return std::nullopt;
  for (int col = 0; col < 8; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 8; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    if (std::fabs(m[pivot][col]) < 1e-12 * scale) return std::nullopt;
    if (pivot != col)
      for (int j = 0; j < 9; ++j) std::swap(m[pivot][j], m[col][j]);
    // Clears the column above the pivot as well as below, so no back substitution is needed and
    // each unknown is one division.
    for (int r = 0; r < 8; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int j = col; j < 9; ++j) m[r][j] -= f * m[col][j];
    }
  }
  Homography result;
  for (int i = 0; i < 8; ++i) {
    result.h[i] = m[i][8] / m[i][i];
    if (!std::isfinite(result.h[i])) return std::nullopt;
  }
  return result;
}

}  // namespace platform::imagedetail
