#pragma once
#include <cstdint>

namespace platform {

// The largest image, in pixels, that readers accept. A setting, so that a
// hostile file declaring a huge size fails with a clear error before any
// pixel memory is taken. The default holds a 17 × 22 inch sheet at 720 ppi
// and large stitched scans.
class ImageLimits {
 public:
  static constexpr std::int64_t defaultMaximumPixelCount = 500'000'000;
  static std::int64_t maximumPixelCount();
  static void setMaximumPixelCount(std::int64_t pixels);
};

}  // namespace platform
