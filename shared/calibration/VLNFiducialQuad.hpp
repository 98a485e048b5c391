#pragma once
#include "shared/calibration/VLNGeometry.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace shared {

// The centres of a target's four corner cells, labelled by the target's own
// corners.
struct VLNFiducialQuad {
  VLNPoint topLeft;
  VLNPoint topRight;
  VLNPoint bottomRight;
  VLNPoint bottomLeft;

  VLNFiducialQuad() = default;
  VLNFiducialQuad(VLNPoint topLeft, VLNPoint topRight, VLNPoint bottomRight, VLNPoint bottomLeft)
      : topLeft(topLeft), topRight(topRight), bottomRight(bottomRight), bottomLeft(bottomLeft) {}

  // Exactly four points, in the order top-left, top-right, bottom-right, bottom-left.
  static std::optional<VLNFiducialQuad> fromClockwiseFromTopLeft(const std::vector<VLNPoint>& points);
  // The corner-cell centres of a square block of gridCells x gridCells cells
  // whose outer corners are given clockwise from the top-left.
  static std::optional<VLNFiducialQuad> fromGridBlockOuterCorners(const std::vector<VLNPoint>& corners,
                                                                  std::int64_t gridCells);
  // Labels four unordered points by angle about their mean, starting at the
  // one nearest the bounding box's top-left.
  static std::optional<VLNFiducialQuad> orderingUnlabelledPoints(const std::vector<VLNPoint>& points,
                                                                 bool yAxisPointsDown);

  std::vector<VLNPoint> clockwisePoints() const { return {topLeft, topRight, bottomRight, bottomLeft}; }
  VLNFiducialQuad offsetBy(double dx, double dy) const;

  friend bool operator==(const VLNFiducialQuad&, const VLNFiducialQuad&) = default;
};

}  // namespace shared
