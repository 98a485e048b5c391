#pragma once
// Symmetric positive-definite tridiagonal systems, solved by an L D L^T
// factorisation for several right-hand sides at once.

#include <vector>

namespace app {

// diagonal (n), offDiagonal (n - 1), columns: each a right-hand side of n
// values, replaced by its solution. Returns 0, i > 0 when the pivot of
// leading minor i is not positive (nothing solved), or -i when argument i is
// malformed (1: order, 3: off-diagonal, 4: a right-hand side).
long solvePositiveDefiniteTridiagonal(std::vector<double> diagonal, std::vector<double> offDiagonal,
                                      std::vector<std::vector<double>>& columns);

}  // namespace app
