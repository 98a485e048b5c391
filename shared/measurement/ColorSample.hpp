#pragma once
#include <vector>

namespace shared {

// An averaged image colour: encoded sRGB red, green and blue in 0...1.
struct ColorSample {
  std::vector<double> RGB;
};

}  // namespace shared
