#pragma once

namespace platform {

// A colour with straight (not premultiplied) alpha, components nominally 0…1.
struct RGBA {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

}  // namespace platform
