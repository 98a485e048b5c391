#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// An image rendered once into 8-bit sRGB RGBA (premultiplied, alpha last)
// for eyedropper reads of colour positives.
class RGBSampler {
 public:
  // None when the extent is infinite or empty or the render fails.
  static std::optional<RGBSampler> make(const platform::Image& image, const platform::ImageContext& context);

  // The red, green and blue bytes at a unit point (origin bottom left, y
  // up); none outside 0…1 or beyond the buffer.
  std::optional<std::array<int, 3>> color(double x, double y) const;

  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::uint8_t> data;  // rows from the top
};

}  // namespace app
