#pragma once
#include "shared/calibration/VLNFiducialQuad.hpp"
#include "shared/calibration/VLNGeometry.hpp"

#include <optional>
#include <vector>

namespace shared {

// A plane homography: (x, y) -> ((a x + b y + c) / D, (d x + e y + f) / D)
// with D = g x + h y + 1.
struct VLNPerspectiveMap {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0, g = 0, h = 0;

  VLNPerspectiveMap() = default;
  VLNPerspectiveMap(double a, double b, double c, double d, double e, double f, double g, double h)
      : a(a), b(b), c(c), d(d), e(e), f(f), g(g), h(h) {}

  // Sends (0, 0), (1, 0), (1, 1), (0, 1) to the four points in order.
  static std::optional<VLNPerspectiveMap> fromUnitSquareTo(const std::vector<VLNPoint>& points);
  static std::optional<VLNPerspectiveMap> fromUnitSquareTo(const VLNFiducialQuad& quad);
  // Sends each source point to the destination point at the same index.
  static std::optional<VLNPerspectiveMap> fromSourceQuad(const std::vector<VLNPoint>& sourceQuad,
                                                         const std::vector<VLNPoint>& destinationQuad);

  // (NaN, NaN) where the denominator vanishes.
  VLNPoint map(VLNPoint p) const;
  // (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY), mapped.
  std::vector<VLNPoint> mapCorners(const VLNRect& rect) const;
  std::optional<VLNPerspectiveMap> inverse() const;
  // The largest distance between a mapped source point and its destination;
  // +infinity unless both lists hold four points.
  double residual(const std::vector<VLNPoint>& sourceQuad, const std::vector<VLNPoint>& destinationQuad) const;

  friend bool operator==(const VLNPerspectiveMap&, const VLNPerspectiveMap&) = default;
};

}  // namespace shared
