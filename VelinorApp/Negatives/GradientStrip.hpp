#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/PixelFormat.hpp"

#include <array>
#include <vector>

namespace app {

// An n × 1 strip of 16-bit RGB pixels for Image::colorMap, each component
// limited to 0…1; a NaN component stays black, as an uncreatable colour
// leaves its pixel unfilled. `colors` must not be empty.
platform::Image gradientStrip(const std::vector<std::array<double, 3>>& colors, platform::BitmapColorSpace space);

}  // namespace app
