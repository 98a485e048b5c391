#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/image/Point.hpp"

namespace platform {

// An image extent or region: origin at the bottom-left corner, y growing
// upwards, in pixels. An infinite rectangle stands for images without bounds
// (a constant colour) until they are cropped.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static Rect infinite() {
    const double big = std::numeric_limits<double>::infinity();
    return {-big, -big, big, big};
  }
  bool isInfinite() const { return std::isinf(width) || std::isinf(height); }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return isInfinite() ? std::numeric_limits<double>::infinity() : x + width; }
  double maxY() const { return isInfinite() ? std::numeric_limits<double>::infinity() : y + height; }
  Point center() const { return {x + width / 2, y + height / 2}; }

  // A rectangle with a negative width or height is measured from the
  // opposite corner.
  Rect standardized() const {
    Rect r = *this;
    if (r.width < 0) { r.x += r.width; r.width = -r.width; }
    if (r.height < 0) { r.y += r.height; r.height = -r.height; }
    return r;
  }

  // The smallest rectangle with whole-number edges that holds this one.
  Rect integral() const {
    if (isInfinite() || isEmpty()) return *this;
    const double x0 = std::floor(x), y0 = std::floor(y);
    return {x0, y0, std::ceil(x + width) - x0, std::ceil(y + height) - y0};
  }

  Rect intersection(const Rect& o) const {
    if (isInfinite()) return o;
    if (o.isInfinite()) return *this;
    const double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
  }

  Rect united(const Rect& o) const {
    if (isInfinite() || o.isInfinite()) return infinite();
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
  }

  bool contains(const Rect& o) const {
    if (isInfinite()) return true;
    return o.x >= x && o.y >= y && o.maxX() <= maxX() && o.maxY() <= maxY();
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
