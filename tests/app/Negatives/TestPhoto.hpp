#pragma once
// A small photograph-like picture for the preview windows' tests: a blue sky
// fading down, a warm disc, and a gray step ramp along the bottom.
#include "platform/image/Bitmap.hpp"
#include "platform/image/ImageWriter.hpp"

#include <cmath>
#include <filesystem>

namespace negatives_test {

inline std::filesystem::path writePhoto(const std::filesystem::path& path, int width = 300, int height = 200) {
  platform::Bitmap b{width, height, platform::PixelFormat::rgb8, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double r = 0.45 + 0.4 * y / height, g = 0.6 + 0.3 * y / height, bl = 0.95;
      const double dx = x - width * 0.62, dy = y - height * 0.42;
      if (std::hypot(dx, dy) < height * 0.22) r = 0.9, g = 0.55, bl = 0.3;
      if (y > height * 0.8) r = g = bl = std::floor(10.0 * x / width) / 9.0;
      for (double c : {r, g, bl}) b.data.push_back(static_cast<std::uint8_t>(std::lround(std::min(1.0, c) * 255)));
    }
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::png;
  platform::writeImageFile(b, path, options);
  return path;
}

}  // namespace negatives_test
