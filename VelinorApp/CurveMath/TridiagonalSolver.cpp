/*
 * Factorises the matrix in one downward pass, then takes each right-hand side through a forward
 * sweep with L and a backward sweep that divides by D and applies the transpose of L.
 */
#include "VelinorApp/CurveMath/TridiagonalSolver.hpp"

namespace app {

long solvePositiveDefiniteTridiagonal(std::vector<double> d, std::vector<double> e,
                                      std::vector<std::vector<double>>& columns) {
  const std::size_t n = d.size();
  if (n == 0) return -1;
  if (e.size() + 1 != n) return -3;
  for (const auto& b : columns)
    if (b.size() != n) return -4;
  // Factorisation: d becomes D, e becomes the multipliers of L.
  for (std::size_t i = 0; i < n; ++i) {
    if (d[i] <= 0) return static_cast<long>(i) + 1;
    if (i + 1 < n) {
      // The pivot update needs the original off-diagonal value, which the next line overwrites.
      const double ei = e[i];
      e[i] = ei / d[i];
      d[i + 1] -= e[i] * ei;
    }
  }
  for (auto& b : columns) {
    for (std::size_t i = 1; i < n; ++i) b[i] -= e[i - 1] * b[i - 1];
    b[n - 1] /= d[n - 1];
    for (std::size_t i = n - 1; i-- > 0;) b[i] = b[i] / d[i] - e[i] * b[i + 1];
  }
  return 0;
}

}  // namespace app
