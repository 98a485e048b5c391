#pragma once
// Sheet coordinates: points (1/72 inch), origin at the paper's lower left,
// y up, so a rectangle's maxY is its top edge.
#include "platform/image/Point.hpp"
#include "platform/image/Rect.hpp"

namespace app {

using Point = platform::Point;
using Rect = platform::Rect;

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct LineSegment {
  Point start;
  Point end;
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

}  // namespace app
