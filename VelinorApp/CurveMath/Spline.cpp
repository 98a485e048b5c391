/*
 * Computes the tangents of a cubic spline, one coordinate at a time, and can also list their
 * linear system as a sparse matrix. tangentSystem packs the lists of columnEntries into compressed
 * columns, which multiply and debugDescription walk. solveTangentCoordinate does not read that
 * matrix: for three or more points it writes the same coefficients out again as diagonals for the
 * tridiagonal solver, so a change to one must be repeated in the other.
 */
#include "VelinorApp/CurveMath/Spline.hpp"

#include "platform/core/Numbers.hpp"

#include <cmath>

namespace app {

namespace {

struct Entry {
  std::int32_t row;
  double value;
};

// The listed entries of column j of the n x n tangent system.
std::vector<Entry> columnEntries(std::int32_t j, std::int32_t n, SparseMatrix::System system) {
  using System = SparseMatrix::System;
  const std::int32_t last = n - 1;
  switch (system) {
    case System::smooth:
      if (j == 0) return {{0, 2}, {1, 1}};
      if (j == last) return {{n - 2, 1}, {last, 2}};
      return {{j - 1, 1}, {j, 4}, {j + 1, 1}};
    case System::circular:
      // With two points, row 1 is also the last row and is listed twice, so readers must add:
      // column 0 becomes 4 and 1 + 1 = 2.
      if (j == 0) return {{0, 4}, {1, 1}, {last, 1}};
      if (j == last) return {{0, 1}, {n - 2, 1}, {last, 4}};
      return {{j - 1, 1}, {j, 4}, {j + 1, 1}};
    case System::fixedTangentials:
      if (j == 0) return {{0, 1}, {1, 1}};
      if (j == last) return {{n - 2, 1}, {last, 1}};
      // With three points both neighbours of the inner column fall in the end rows, which only pin
      // a tangent, so just the 4 remains.
      if (n == 3) return {{1, 4}};
      if (j == 1) return {{1, 4}, {2, 1}};
      if (j == n - 2) return {{n - 3, 1}, {n - 2, 4}};
      return {{j - 1, 1}, {j, 4}, {j + 1, 1}};
  }
  return {};
}

std::string formatEntry(double value) {
  if (!std::isfinite(value)) return "?";
  std::string text = platform::formatC("%.3f", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The loop above stops at the point, so 100.000 keeps its whole zeros and becomes 100.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

SparseMatrix SparseMatrix::tangentSystem(std::int32_t n, System system) {
  SparseMatrix matrix;
  matrix.size = n;
  matrix.isSymmetric = system != System::fixedTangentials;
  matrix.columnStarts.push_back(0);
  for (std::int32_t j = 0; j < n; ++j) {
    for (const Entry& e : columnEntries(j, n, system)) {
      matrix.rowIndices.push_back(e.row);
      matrix.values.push_back(e.value);
    }
    // Column j spans columnStarts[j] up to columnStarts[j + 1], hence one more start than columns:
    // three smooth points give 0, 2, 5, 7.
    matrix.columnStarts.push_back(static_cast<long>(matrix.values.size()));
  }
  return matrix;
}

std::vector<double> SparseMatrix::multiply(const std::vector<double>& x) const {
  std::vector<double> result(static_cast<std::size_t>(size), 0.0);
  if (x.size() != result.size()) return {};
  for (std::int32_t j = 0; j < size; ++j)
    for (long e = columnStarts[static_cast<std::size_t>(j)]; e < columnStarts[static_cast<std::size_t>(j) + 1]; ++e)
      result[static_cast<std::size_t>(rowIndices[static_cast<std::size_t>(e)])] +=
          values[static_cast<std::size_t>(e)] * x[static_cast<std::size_t>(j)];
  return result;
}

std::string SparseMatrix::debugDescription() const {
  const auto n = static_cast<std::size_t>(size);
  std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
  for (std::size_t j = 0; j < n; ++j)
    for (long e = columnStarts[j]; e < columnStarts[j + 1]; ++e)
      dense[static_cast<std::size_t>(rowIndices[static_cast<std::size_t>(e)])][j] += values[static_cast<std::size_t>(e)];
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "▁▁";
  text += "\n";
  for (const auto& row : dense) {
    for (std::size_t j = 0; j < n; ++j) text += (j ? " " : "") + formatEntry(row[j]);
    text += "\n";
  }
  for (std::size_t i = 0; i < n; ++i) text += "▔▔";
  text += "\n";
  return text;
}

namespace detail {

// Needs at least two values, because the end rows read y[1] and y[n - 2]. The two tangents are
// used only for fixedTangentials.
std::vector<double> solveTangentCoordinate(const std::vector<double>& y, SparseMatrix::System system,
                                           double startTangent, double endTangent) {
  using System = SparseMatrix::System;
  const std::size_t n = y.size();
  std::vector<double> b(n);
  // Equal second derivatives at an inner point give m[i-1] + 4 m[i] + m[i+1] = 3 (y[i+1] -
  // y[i-1]). For 0, 1, 2 the right side is 6, which tangents of 1 satisfy.
  for (std::size_t i = 1; i + 1 < n; ++i) b[i] = 3 * (y[i + 1] - y[i - 1]);
  switch (system) {
    case System::smooth:
      // A second derivative of zero at the end gives 2 m[0] + m[1] = 3 (y[1] - y[0]).
      b[0] = 3 * (y[1] - y[0]);
      b[n - 1] = 3 * (y[n - 1] - y[n - 2]);
      break;
    case System::circular:
      b[0] = 3 * (y[1] - y[n - 1]);
      b[n - 1] = 3 * (y[0] - y[n - 2]);
      break;
    case System::fixedTangentials:
      b[0] = startTangent;
      b[n - 1] = endTangent;
      break;
  }
  // A right side that is practically zero, as for constant values, has zero tangents, so the solve
  // is skipped.
  bool significant = false;
  for (double v : b)
    if (std::fabs(v) > 2.220446049250313e-15) significant = true;
  if (!significant) return std::vector<double>(n, 0.0);

  std::vector<std::vector<double>> columns;
  switch (system) {
    case System::smooth: {
      std::vector<double> diagonal(n, 4.0);
      diagonal.front() = 2;
      diagonal.back() = 2;
      columns = {b};
      solvePositiveDefiniteTridiagonal(diagonal, std::vector<double>(n - 1, 1.0), columns);
      return columns[0];
    }
    case System::fixedTangentials: {
      // The first and last rows pin the end tangents; the rows between are a
      // tridiagonal system in the inner tangents.
      std::vector<double> x(n);
      x.front() = b.front();
      x.back() = b.back();
      // Two points have no inner rows, and n - 3 below would wrap around.
      if (n < 3) return x;
      std::vector<double> inner(b.begin() + 1, b.end() - 1);
      // The known end tangents move to the right side. With three points front and back are the
      // same element, and both subtractions must reach it.
      inner.front() -= x.front();
      inner.back() -= x.back();
      columns = {inner};
      solvePositiveDefiniteTridiagonal(std::vector<double>(n - 2, 4.0), std::vector<double>(n - 3, 1.0), columns);
      std::copy(columns[0].begin(), columns[0].end(), x.begin() + 1);
      return x;
    }
    case System::circular: {
      if (n == 2) {
        // [[4, 2], [2, 4]]: the corner entries fall on the off-diagonal.
        return {(4 * b[0] - 2 * b[1]) / 12, (4 * b[1] - 2 * b[0]) / 12};
      }
      // Cyclic tridiagonal: a tridiagonal part plus a rank-one correction for
      // the corners (Sherman-Morrison).
      const double gamma = -4;
      std::vector<double> diagonal(n, 4.0);
      // The correction u v^T, with v = (1, 0, ..., 1 / gamma), adds the corner ones but also gamma
      // and 1 / gamma on the diagonal, so these are taken off first: the ends become 8 and 4.25. A
      // negative gamma raises them, which keeps the matrix positive definite.
      diagonal.front() -= gamma;
      diagonal.back() -= 1.0 / gamma;
      std::vector<double> u(n, 0.0);
      u.front() = gamma;
      u.back() = 1;
      // Both right sides share one factorisation; the solutions are then combined so that the
      // corner terms are accounted for.
      columns = {b, u};
      solvePositiveDefiniteTridiagonal(diagonal, std::vector<double>(n - 1, 1.0), columns);
      const auto& yy = columns[0];
      const auto& z = columns[1];
      const double factor = (yy.front() + yy.back() / gamma) / (1 + z.front() + z.back() / gamma);
      std::vector<double> x(n);
      for (std::size_t i = 0; i < n; ++i) x[i] = yy[i] - factor * z[i];
      return x;
    }
  }
  return std::vector<double>(n, 0.0);
}

}  // namespace detail

}  // namespace app
