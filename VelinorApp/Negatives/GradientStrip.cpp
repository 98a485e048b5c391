/*
 * Packs colours into a one-row 16-bit RGB bitmap and wraps it as an image.
 */
#include "VelinorApp/Negatives/GradientStrip.hpp"

#include "platform/image/Bitmap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {

platform::Image gradientStrip(const std::vector<std::array<double, 3>>& colors, platform::BitmapColorSpace space) {
  platform::Bitmap strip;
  strip.width = static_cast<int>(colors.size());
  strip.height = 1;
  strip.format = platform::PixelFormat::rgb16;
  strip.colorSpace = space;
  strip.data.assign(strip.bytesPerRow(), 0);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // In this argument order std::max gives 0.0 for a NaN, and v * 65535 stays within 16 bits.
      const double v = std::max(0.0, std::min(colors[i][c], 1.0));
      const auto level = std::isnan(v) ? std::uint16_t{0} : static_cast<std::uint16_t>(std::lround(v * 65535));
      // Six bytes per pixel, low byte first: 0.5 becomes level 32768, stored as 0x00, 0x80.
      std::uint8_t* p = strip.data.data() + i * 6 + c * 2;
      p[0] = static_cast<std::uint8_t>(level & 0xFF);
      p[1] = static_cast<std::uint8_t>(level >> 8);
    }
  }
  return platform::Image::fromBitmap(strip);
}

}  // namespace app
