#pragma once

namespace platform {

// A position in image coordinates: pixels, origin at the bottom-left, y up.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace platform
