#pragma once
// One segment a + b t + c t^2 + d t^3 of a piecewise cubic curve in the plane,
// t in 0 ... 1. Evaluation does not clamp t.

namespace app {

struct CubicCurve {
  struct Vector {
    double x = 0;
    double y = 0;
    friend Vector operator+(Vector l, Vector r) { return {l.x + r.x, l.y + r.y}; }
    friend Vector operator*(double s, Vector v) { return {s * v.x, s * v.y}; }
    friend Vector operator/(Vector v, double s) { return {v.x / s, v.y / s}; }
    friend bool operator==(const Vector&, const Vector&) = default;
  };

  Vector a, b, c, d;

  // t * t^2 * d + t^2 * c + (t * b + a), lane by lane, t^2 first, summed
  // left to right: the curve math compares results bit for bit.
  Vector point(double t) const {
    const double t2 = t * t;
    return ((t * t2) * d + t2 * c) + (t * b + a);
  }
  Vector endPoint() const { return a + b + c + d; }
  // 3 t^2 d + 2 t c + b as t * t * (3 d) + t * (c + c) + b, left to right.
  Vector derivative(double t) const { return ((t * t) * (3.0 * d) + t * (c + c)) + b; }
  Vector bezierControlPoint1() const { return a + b / 3.0; }
  Vector bezierControlPoint2() const { return a + (b + b) / 3.0 + c / 3.0; }
};

}  // namespace app
