#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/image/PixelFormat.hpp"

namespace platform {

// Pixels in memory, rows from the top of the image down, packed without gaps.
// Who holds a Bitmap owns its bytes.
struct Bitmap {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::rgba8;
  BitmapColorSpace colorSpace = BitmapColorSpace::sRGB;
  // Meaningful for formats with alpha: colours already multiplied by alpha.
  bool premultiplied = true;
  std::vector<std::uint8_t> data;

  std::size_t bytesPerRow() const { return bytesPerPixel(format) * static_cast<std::size_t>(width); }
  std::uint8_t* row(int y) { return data.data() + bytesPerRow() * static_cast<std::size_t>(y); }
  const std::uint8_t* row(int y) const { return data.data() + bytesPerRow() * static_cast<std::size_t>(y); }

  // Component c of pixel (x, y), row 0 at the top, as stored (0…255, 0…65535).
  std::uint32_t component(int x, int y, int c) const {
    const std::uint8_t* p = row(y) + bytesPerPixel(format) * static_cast<std::size_t>(x) +
                            static_cast<std::size_t>(c * bytesPerComponent(format));
    if (bytesPerComponent(format) == 1) return p[0];
    if (bytesPerComponent(format) == 2) return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
    float f;
    std::memcpy(&f, p, sizeof f);
    return static_cast<std::uint32_t>(f * 65535.0f + 0.5f);
  }
};

}  // namespace platform
