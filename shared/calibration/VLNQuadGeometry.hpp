#pragma once
#include "shared/calibration/VLNGeometry.hpp"

#include <optional>
#include <vector>

namespace shared {

struct VLNQuadGeometry {
  // (0, 0) for no points.
  static VLNPoint centroid(const std::vector<VLNPoint>& points);
  // Inside or on the boundary, whatever the winding; false below 3 vertices.
  static bool convexPolygon(const std::vector<VLNPoint>& polygon, VLNPoint contains);
  // The largest rectangle of the quadrilateral's bounding-box proportions,
  // centred exactly on `centeredAt`, that fits inside it.
  static std::optional<VLNRect> inscribedAxisAlignedRect(const std::vector<VLNPoint>& in, VLNPoint centeredAt,
                                                         double tolerance = 0.0001);
};

}  // namespace shared
