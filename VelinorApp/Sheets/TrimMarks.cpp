/*
 * Turns a trim-mark style and a rectangle into plain line segments for the caller to draw.
 */
#include "VelinorApp/Sheets/TrimMarks.hpp"

namespace app {

std::vector<LineSegment> segments(TrimMarkStyle style, const Rect& r, double length, double offset) {
  const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  switch (style) {
    case TrimMarkStyle::none:
      return {};
    case TrimMarkStyle::line:
      return {{{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x1, y1}, {x0, y1}}, {{x0, y1}, {x0, y0}}};
    case TrimMarkStyle::crosshair: {
      // Half the full line: length 2 gives 18, so each crosshair line runs 36 units, centred on
      // its corner.
      const double d = 9 * length;
      const Point corners[] = {{x0 - offset, y0 - offset}, {x1 + offset, y0 - offset},
                               {x0 - offset, y1 + offset}, {x1 + offset, y1 + offset}};
      std::vector<LineSegment> result;
      for (const Point& p : corners) {
        result.push_back({{p.x - d, p.y}, {p.x + d, p.y}});
        result.push_back({{p.x, p.y - d}, {p.x, p.y + d}});
      }
      return result;
    }
  }
  // Every case above returns, so this answers only a value without a case.
  return {};
}

}  // namespace app
