/*
 * Prints rectangles, points, margins and line segments as numbers in GoogleTest failure messages.
 * GoogleTest finds PrintTo by argument-dependent lookup, so an overload must stay in the namespace
 * of the type it prints, platform or app, to be picked up.
 */
#pragma once
// Readable failure messages for the sheet's geometry values.
#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <ostream>

namespace platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace platform

namespace app {
inline void PrintTo(const MarginInsets& m, std::ostream* os) {
  *os << "{top " << m.top << ", left " << m.left << ", bottom " << m.bottom << ", right " << m.right << "}";
}
inline void PrintTo(const LineSegment& s, std::ostream* os) {
  *os << "(" << s.start.x << ", " << s.start.y << ")-(" << s.end.x << ", " << s.end.y << ")";
}
}  // namespace app
