#pragma once
#include <algorithm>
#include <cmath>

namespace shared {

// Plane geometry in 64-bit floating point, in whatever plane the caller works
// in (image pixels with y up, or normalized target units with y down).
struct VLNPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const VLNPoint&, const VLNPoint&) = default;
};

struct VLNSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const VLNSize&, const VLNSize&) = default;
};

// A rectangle by origin and size. A negative width or height counts with its
// edges exchanged in the min/max accessors.
struct VLNRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const VLNRect&, const VLNRect&) = default;

  double minX() const { return std::min(x, x + width); }
  double maxX() const { return std::max(x, x + width); }
  double minY() const { return std::min(y, y + height); }
  double maxY() const { return std::max(y, y + height); }
  VLNPoint origin() const { return {x, y}; }
  VLNSize size() const { return {width, height}; }

  bool isEmpty() const { return !(std::abs(width) > 0) || !(std::abs(height) > 0); }
  bool isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
  }
  // Whether `other` lies wholly inside, edges included.
  bool contains(const VLNRect& other) const {
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
  }
  // The overlap; the zero rectangle when the two do not meet.
  VLNRect intersection(const VLNRect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // The smallest rectangle on whole numbers that holds this one.
  VLNRect integral() const {
    const double x0 = std::floor(minX()), y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
  }
};

}  // namespace shared
