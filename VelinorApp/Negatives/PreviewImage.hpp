#pragma once
#include "platform/image/Image.hpp"

namespace app {

inline constexpr double previewLimit = 1600;

// The image Lanczos-scaled so its longer side is 1600 pixels and decoded into
// an RGB bitmap, or unchanged when it is no longer than that. Saving works on
// the full image.
platform::Image previewImage(const platform::Image& image);

}  // namespace app
