#pragma once
// Internal to platform_image: the plane projective map through four points.
#include <array>
#include <optional>

#include "platform/image/Point.hpp"

namespace platform::imagedetail {

struct Homography {
  // h[0..7] = h11 h12 h13 h21 h22 h23 h31 h32, h33 = 1.
  std::array<double, 8> h{};
  Point apply(Point p) const {
    const double w = h[6] * p.x + h[7] * p.y + 1.0;
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
  }
  // The map taking from[k] to to[k]; none when the points are degenerate.
  static std::optional<Homography> through(const std::array<Point, 4>& from, const std::array<Point, 4>& to);
};

}  // namespace platform::imagedetail
