#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace app {

// An image rendered once into 8-bit Generic Gray Gamma 2.2 for eyedropper
// reads; each read afterwards is a bounds check and one index.
class GraySampler {
 public:
  // None when the extent is infinite or empty or the render fails.
  static std::optional<GraySampler> make(const platform::Image& image, const platform::ImageContext& context);

  // The gray value 0…1 at a unit point (origin bottom left, y up); none
  // outside 0…1.
  std::optional<double> gray(double x, double y) const;

  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  std::vector<std::uint8_t> data;  // rows from the top
};

}  // namespace app
