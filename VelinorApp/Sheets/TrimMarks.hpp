#pragma once
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <vector>

namespace app {

// The line segments that draw a trim-mark style around a rectangle, with arms
// of 9 × length (the caller's drawing units per point) and corners pushed
// outward by offset: none; crosshair, two per corner in the order (minX,
// minY), (maxX, minY), (minX, maxY), (maxX, maxY); line, the four edges.
std::vector<LineSegment> segments(TrimMarkStyle style, const Rect& around, double length, double offset);

}  // namespace app
