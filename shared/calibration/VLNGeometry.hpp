#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/Point.hpp"
#include "platform/image/Rect.hpp"

namespace shared {

// Plane geometry in 64-bit floating point, in whatever plane the caller works
// in (image pixels with y up, or normalized target units with y down).
using VLNPoint = platform::Point;
using VLNRect = platform::Rect;

inline bool isFiniteRect(const VLNRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The smallest axis-aligned rectangle holding all points; zero for none.
inline VLNRect boundingRectOf(const std::vector<VLNPoint>& points) {
  if (points.empty()) return {};
  double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const auto& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

struct VLNSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const VLNSize&, const VLNSize&) = default;
};

}  // namespace shared
