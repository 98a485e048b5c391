#pragma once
// The curve code's own plane point, and the plain stand-ins for the platform's
// geometry types that the views' copy of the Bezier fit works on.

namespace app {

struct point {
  double x = 0;
  double y = 0;
  friend point operator+(point l, point r) { return {l.x + r.x, l.y + r.y}; }
  friend point operator-(point l, point r) { return {l.x - r.x, l.y - r.y}; }
  friend point operator*(double s, point p) { return {s * p.x, s * p.y}; }
  friend point operator/(point p, double s) { return {p.x / s, p.y / s}; }
  friend bool operator==(const point&, const point&) = default;
};

struct CGPoint {
  double x = 0;
  double y = 0;
  friend CGPoint operator+(CGPoint l, CGPoint r) { return {l.x + r.x, l.y + r.y}; }
  friend CGPoint operator-(CGPoint l, CGPoint r) { return {l.x - r.x, l.y - r.y}; }
  friend CGPoint operator*(double s, CGPoint p) { return {s * p.x, s * p.y}; }
  friend CGPoint operator/(CGPoint p, double s) { return {p.x / s, p.y / s}; }
  friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGVector {
  double dx = 0;
  double dy = 0;
  friend CGVector operator+(CGVector l, CGVector r) { return {l.dx + r.dx, l.dy + r.dy}; }
  friend CGVector operator*(double s, CGVector v) { return {s * v.dx, s * v.dy}; }
  friend bool operator==(const CGVector&, const CGVector&) = default;
};

}  // namespace app
