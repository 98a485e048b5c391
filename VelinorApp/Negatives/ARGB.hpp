#pragma once
#include <cstdint>

namespace app {

// A pixel of four 8-bit components, alpha first.
struct ARGB_8 {
  std::uint8_t a = 0;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const ARGB_8&, const ARGB_8&) = default;
};

// A colour of four doubles, alpha first; the toning filter's gradient colours.
struct ARGB_f {
  double a = 0;
  double r = 0;
  double g = 0;
  double b = 0;
  friend bool operator==(const ARGB_f&, const ARGB_f&) = default;
};

}  // namespace app
