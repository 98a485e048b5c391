#pragma once
#include <cmath>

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

struct VLNSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const VLNSize&, const VLNSize&) = default;
};

}  // namespace shared
