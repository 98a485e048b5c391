#pragma once
#include <cstddef>

namespace platform {

// Pixel layouts of bitmaps. 16-bit components are little-endian; RGBA bitmaps
// that come out of a render carry premultiplied alpha in the last component.
enum class PixelFormat { gray8, gray16, rgb8, rgb16, rgba8, rgba16, rgbaFloat };

// The colour space the values of a bitmap are encoded in. `none` means device
// values, passed through without colour management.
enum class BitmapColorSpace { sRGB, grayGamma22, none };

inline int channelCount(PixelFormat f) {
  switch (f) {
    case PixelFormat::gray8: case PixelFormat::gray16: return 1;
    case PixelFormat::rgb8: case PixelFormat::rgb16: return 3;
    default: return 4;
  }
}
inline int bytesPerComponent(PixelFormat f) {
  switch (f) {
    case PixelFormat::gray8: case PixelFormat::rgb8: case PixelFormat::rgba8: return 1;
    case PixelFormat::rgbaFloat: return 4;
    default: return 2;
  }
}
inline std::size_t bytesPerPixel(PixelFormat f) {
  return static_cast<std::size_t>(channelCount(f) * bytesPerComponent(f));
}
inline bool isGray(PixelFormat f) { return f == PixelFormat::gray8 || f == PixelFormat::gray16; }
inline bool hasAlpha(PixelFormat f) { return channelCount(f) == 4; }

}  // namespace platform
