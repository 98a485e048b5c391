#pragma once
#include <cmath>

#include "platform/image/Point.hpp"

namespace platform {

// A 2-D affine map in the usual graphics convention:
// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise for positive angles (y up).
  static AffineTransform rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // This transform applied first, then `next`.
  AffineTransform concatenating(const AffineTransform& next) const {
    return {a * next.a + b * next.c,   a * next.b + b * next.d,
            c * next.a + d * next.c,   c * next.b + d * next.d,
            tx * next.a + ty * next.c + next.tx, tx * next.b + ty * next.d + next.ty};
  }
  // A translation applied before this transform.
  AffineTransform translatedBy(double dx, double dy) const {
    return translation(dx, dy).concatenating(*this);
  }
  // A scale applied before this transform.
  AffineTransform scaledBy(double sx, double sy) const {
    return scale(sx, sy).concatenating(*this);
  }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  double determinant() const { return a * d - b * c; }
  AffineTransform inverted() const {
    const double det = determinant();
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
};

}  // namespace platform
