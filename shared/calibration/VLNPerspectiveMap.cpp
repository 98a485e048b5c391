/*
 * Builds plane homographies from four point pairs and applies, inverts and checks them. The
 * unit-square builder uses a closed formula, while the quad-to-quad builder solves eight linear
 * equations. Both fix the ninth coefficient at 1, which is why the struct stores only eight and
 * the inverse has to be rescaled. Input that gives no usable map comes back as an empty optional,
 * and a point with a vanishing denominator as NaN, so callers must test for both.
 */
#include "shared/calibration/VLNPerspectiveMap.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace shared {
namespace {

constexpr double kZero = 1e-12;

bool finite(VLNPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

std::optional<VLNPerspectiveMap> VLNPerspectiveMap::fromUnitSquareTo(const std::vector<VLNPoint>& points) {
  if (points.size() != 4) return std::nullopt;
  for (const auto& p : points)
    if (!finite(p)) return std::nullopt;
  const double x0 = points[0].x, y0 = points[0].y, x1 = points[1].x, y1 = points[1].y;
  const double x2 = points[2].x, y2 = points[2].y, x3 = points[3].x, y3 = points[3].y;
  // These sums measure how far the quad is from a parallelogram. Both are zero when opposite sides
  // match, and the map is then affine with g and h zero.
  const double sx = x0 - x1 + x2 - x3;
  const double sy = y0 - y1 + y2 - y3;
  if (std::abs(sx) < kZero && std::abs(sy) < kZero)
    return VLNPerspectiveMap(x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0);
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  const double den = dx1 * dy2 - dx2 * dy1;
  // The determinant is the cross product of the two edges that meet at the third point. It
  // vanishes when points 1, 2 and 3 lie on one line.
  if (std::abs(den) <= kZero) return std::nullopt;
  // For (0,0), (2,0), (1,1), (0,1), sx is -1, sy is 0 and den is -1, so g is 0 and h is 1. With a
  // = 2 and e = 2, (1,1) maps to (2/2, 2/2) = (1,1).
  const double g = (sx * dy2 - dx2 * sy) / den;
  const double h = (dx1 * sy - sx * dy1) / den;
  return VLNPerspectiveMap(x1 - x0 + g * x1, x3 - x0 + h * x3, x0, y1 - y0 + g * y1, y3 - y0 + h * y3, y0, g, h);
}

std::optional<VLNPerspectiveMap> VLNPerspectiveMap::fromUnitSquareTo(const VLNFiducialQuad& quad) {
  return fromUnitSquareTo(quad.clockwisePoints());
}

std::optional<VLNPerspectiveMap> VLNPerspectiveMap::fromSourceQuad(const std::vector<VLNPoint>& sourceQuad,
                                                                   const std::vector<VLNPoint>& destinationQuad) {
  if (sourceQuad.size() != 4 || destinationQuad.size() != 4) return std::nullopt;
  std::array<std::array<double, 9>, 8> m{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = sourceQuad[i].x, y = sourceQuad[i].y;
    const double X = destinationQuad[i].x, Y = destinationQuad[i].y;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(X) || !std::isfinite(Y)) return std::nullopt;
    // Multiplying X = (ax + by + c) / D by D and moving the g and h terms to the left gives one
    // linear row. Y gives the next, so four pairs fill eight rows.
    m[2 * i] = {x, y, 1, 0, 0, 0, -X * x, -X * y, X};
    m[2 * i + 1] = {0, 0, 0, x, y, 1, -Y * x, -Y * y, Y};
  }
  for (std::size_t j = 0; j < 8; ++j) {
    std::size_t pivot = j;
    for (std::size_t r = j + 1; r < 8; ++r)
      if (std::abs(m[r][j]) > std::abs(m[pivot][j])) pivot = r;
    // Swapping in the largest entry limits rounding error. The negated comparison also refuses a
    // NaN pivot.
    if (!(std::abs(m[pivot][j]) > kZero)) return std::nullopt;
    std::swap(m[pivot], m[j]);
    for (std::size_t r = j + 1; r < 8; ++r) {
      const double factor = m[r][j] / m[j][j];
      if (factor == 0) continue;
      for (std::size_t k = j; k < 9; ++k) m[r][k] -= factor * m[j][k];
    }
  }
  std::array<double, 8> s{};
  // Back substitution runs from the last unknown upwards, because each row needs the ones after
  // it. The test inside the condition lets the unsigned index stop after 0.
  for (std::size_t jj = 8; jj-- > 0;) {
    double sum = m[jj][8];
    for (std::size_t k = jj + 1; k < 8; ++k) sum -= m[jj][k] * s[k];
    s[jj] = sum / m[jj][jj];
  }
  for (double v : s)
    if (!std::isfinite(v)) return std::nullopt;
  return VLNPerspectiveMap(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
}

VLNPoint VLNPerspectiveMap::map(VLNPoint p) const {
  const double D = g * p.x + h * p.y + 1;
  if (std::abs(D) <= kZero) return {std::nan(""), std::nan("")};
  return {(a * p.x + b * p.y + c) / D, (d * p.x + e * p.y + f) / D};
}

std::vector<VLNPoint> VLNPerspectiveMap::mapCorners(const VLNRect& rectangle) const {
  const VLNRect rect = rectangle.standardized();
  return {map({rect.minX(), rect.minY()}), map({rect.maxX(), rect.minY()}), map({rect.maxX(), rect.maxY()}),
          map({rect.minX(), rect.maxY()})};
}

std::optional<VLNPerspectiveMap> VLNPerspectiveMap::inverse() const {
  const double det = a * (e - f * h) - b * (d - f * g) + c * (d * h - e * g);
  // The inverse is the adjugate matrix divided by its own last entry, r, which makes that entry 1
  // again. A zero r therefore has no form in this struct, even when det is not zero.
  const double r = a * e - b * d;
  if (std::abs(det) <= kZero || std::abs(r) <= kZero) return std::nullopt;
  return VLNPerspectiveMap((e - f * h) / r, (c * h - b) / r, (b * f - c * e) / r, (f * g - d) / r,
                           (a - c * g) / r, (c * d - a * f) / r, (d * h - e * g) / r, (b * g - a * h) / r);
}

double VLNPerspectiveMap::residual(const std::vector<VLNPoint>& sourceQuad,
                                   const std::vector<VLNPoint>& destinationQuad) const {
  if (sourceQuad.size() != 4 || destinationQuad.size() != 4) return std::numeric_limits<double>::infinity();
  double worst = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const VLNPoint m = map(sourceQuad[i]);
    const double distance = std::hypot(m.x - destinationQuad[i].x, m.y - destinationQuad[i].y);
    if (distance >= worst) worst = distance;
  }
  return worst;
}

}  // namespace shared
