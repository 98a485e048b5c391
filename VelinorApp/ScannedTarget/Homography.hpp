#pragma once
#include <array>
#include <optional>
#include <vector>

#include "platform/image/AffineTransform.hpp"
#include "platform/image/Point.hpp"

namespace app {

// A plane projective map, row by row (h11 h12 h13; h21 h22 h23; h31 h32 h33):
// (x, y) goes to ((h11 x + h12 y + h13) / d, (h21 x + h22 y + h23) / d) with
// d = h31 x + h32 y + h33. Solved ones have h33 = 1.
struct Homography {
  std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};

  static Homography fromAffine(const platform::AffineTransform& t);
  platform::Point map(platform::Point p) const;
  // This map applied first, then `next`.
  Homography then(const Homography& next) const;
  // None when the matrix is singular.
  std::optional<Homography> inverted() const;
};

// Gaussian elimination with partial pivoting (the first of equal pivots);
// none when a pivot is below 1e-10 in magnitude or the sizes disagree.
std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> matrix,
                                                     std::vector<double> rhs);

// The map taking each of four points onto its partner; none unless both lists
// hold exactly four points and the 8 × 8 system has a solution.
std::optional<Homography> homography(const std::vector<platform::Point>& from,
                                     const std::vector<platform::Point>& to);

}  // namespace app
