/*
 * Builds quads of four labelled corner-cell centres from ordered points, from a grid block's outer
 * corners or from unlabelled points, and shifts them. The builders return none unless given
 * exactly four points.
 */
#include "shared/calibration/VLNFiducialQuad.hpp"

#include "shared/calibration/VLNPerspectiveMap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shared {

std::optional<VLNFiducialQuad> VLNFiducialQuad::fromClockwiseFromTopLeft(const std::vector<VLNPoint>& points) {
  if (points.size() != 4) return std::nullopt;
  return VLNFiducialQuad(points[0], points[1], points[2], points[3]);
}

std::optional<VLNFiducialQuad> VLNFiducialQuad::fromGridBlockOuterCorners(const std::vector<VLNPoint>& corners,
                                                                          std::int64_t gridCells) {
  if (corners.size() != 4 || gridCells <= 1) return std::nullopt;
  const auto map = VLNPerspectiveMap::fromUnitSquareTo(corners);
  if (!map) return std::nullopt;
  // Half a cell as a fraction of the block's side: 18 cells give 0.5/18, about 0.0278. Insetting
  // in the unit square before mapping keeps the centres right under perspective, where equal cells
  // differ in size in the image.
  const double u = 0.5 / static_cast<double>(gridCells);
  return VLNFiducialQuad(map->map({u, u}), map->map({1 - u, u}), map->map({1 - u, 1 - u}), map->map({u, 1 - u}));
}

std::optional<VLNFiducialQuad> VLNFiducialQuad::orderingUnlabelledPoints(const std::vector<VLNPoint>& points,
                                                                         bool yAxisPointsDown) {
  if (points.size() != 4) return std::nullopt;
  double cx = 0, cy = 0;
  for (const auto& p : points) {
    cx += p.x;
    cy += p.y;
  }
  cx /= 4;
  cy /= 4;
  std::vector<VLNPoint> sorted = points;
  auto angle = [&](const VLNPoint& p) { return std::atan2(p.y - cy, p.x - cx); };
  std::stable_sort(sorted.begin(), sorted.end(), [&](const VLNPoint& l, const VLNPoint& r) {
    // Both branches sort clockwise as seen: growing atan2 angles turn clockwise when y points down
    // and counter-clockwise when it points up.
    return yAxisPointsDown ? angle(l) < angle(r) : angle(l) > angle(r);
  });
  double minX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const auto& p : points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // For corners (0, 0), (10, 0), (10, 10) and (0, 10) with y down the anchor is (0, 0); with y up
  // it is (0, 10).
  const VLNPoint anchor{minX, yAxisPointsDown ? minY : maxY};
  std::size_t start = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 4; ++i) {
    const double dx = sorted[i].x - anchor.x, dy = sorted[i].y - anchor.y;
    const double d2 = dx * dx + dy * dy;
    // Strictly less, so on a tie the earlier point in sorted order stays the start.
    if (d2 < best) {
      best = d2;
      start = i;
    }
  }
  // The modulo wraps round the sorted ring, so start = 3 takes points 3, 0, 1, 2 and keeps the
  // clockwise order.
  return VLNFiducialQuad(sorted[start], sorted[(start + 1) % 4], sorted[(start + 2) % 4], sorted[(start + 3) % 4]);
}

VLNFiducialQuad VLNFiducialQuad::offsetBy(double dx, double dy) const {
  auto move = [&](VLNPoint p) { return VLNPoint{p.x + dx, p.y + dy}; };
  return VLNFiducialQuad(move(topLeft), move(topRight), move(bottomRight), move(bottomLeft));
}

}  // namespace shared
