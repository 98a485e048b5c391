/*
 * Finds the overlap of two rectangles from their inner edges; rectangles that only touch give the
 * all-zero rectangle, not one at the shared edge.
 */
#include "platform/print/PrintGeometry.hpp"

#include <algorithm>

namespace platform {

PrintRect PrintRect::intersection(const PrintRect& other) const {
  double left = std::max(x, other.x);
  double bottom = std::max(y, other.y);
  double right = std::min(maxX(), other.maxX());
  double top = std::min(maxY(), other.maxY());
  if (right <= left || top <= bottom) return {};
  return {left, bottom, right - left, top - bottom};
}

}  // namespace platform
