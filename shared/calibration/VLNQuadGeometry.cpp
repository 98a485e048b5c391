/*
 * Answers small geometric questions about point lists: their mean, whether a convex polygon holds
 * a point, and how large an upright rectangle fits around a centre. The rectangle search relies on
 * the containment test for each trial corner.
 */
#include "shared/calibration/VLNQuadGeometry.hpp"

#include <algorithm>

namespace shared {

VLNPoint VLNQuadGeometry::centroid(const std::vector<VLNPoint>& points) {
  if (points.empty()) return {};
  double x = 0, y = 0;
  for (const auto& p : points) {
    x += p.x;
    y += p.y;
  }
  const double n = static_cast<double>(points.size());
  return {x / n, y / n};
}

bool VLNQuadGeometry::convexPolygon(const std::vector<VLNPoint>& polygon, VLNPoint p) {
  if (polygon.size() < 3) return false;
  bool positive = false, negative = false;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const VLNPoint& v = polygon[i];
    const VLNPoint& next = polygon[(i + 1) % polygon.size()];
    // The sign tells on which side of the edge p lies. A point inside a convex polygon is on one
    // side of all edges, so mixed signs mean outside. Near-zero products count for neither side,
    // which keeps boundary points in.
    const double cross = (next.x - v.x) * (p.y - v.y) - (next.y - v.y) * (p.x - v.x);
    if (cross > 1e-12) positive = true;
    if (cross < -1e-12) negative = true;
  }
  return !(positive && negative);
}

std::optional<VLNRect> VLNQuadGeometry::inscribedAxisAlignedRect(const std::vector<VLNPoint>& in, VLNPoint centre,
                                                                 double tolerance) {
  if (in.size() != 4 || !convexPolygon(in, centre)) return std::nullopt;
  const VLNRect box = boundingRectOf(in);
  const double W = box.width, H = box.height;
  if (!(W > 0) || !(H > 0)) return std::nullopt;
  auto candidate = [&](double s) {
    return VLNRect{centre.x - s * W / 2, centre.y - s * H / 2, s * W, s * H};
  };
  // Testing four corners is enough because the quad is convex. If one scale fits, every smaller
  // one does too, which is what permits bisection.
  auto fits = [&](double s) {
    const VLNRect r = candidate(s);
    return convexPolygon(in, {r.minX(), r.minY()}) && convexPolygon(in, {r.maxX(), r.minY()}) &&
           convexPolygon(in, {r.maxX(), r.maxY()}) && convexPolygon(in, {r.minX(), r.maxY()});
  };
  const double t = tolerance;
  if (!fits(t)) return std::nullopt;
  if (fits(1)) return candidate(1);
  double lo = t, hi = 1;
  // The cap only matters for a tolerance of zero or below, which would never end.
  for (int i = 0; i < 200 && hi - lo > t; ++i) {
    const double mid = (lo + hi) / 2;
    // lo is always a scale that fits, so the result never sticks out. For the diamond (0,1),
    // (1,0), (2,1), (1,2) around (1,1), the scale closes in on 0.5, a rectangle of about 1 by 1.
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  return candidate(lo);
}

}  // namespace shared
