#pragma once
#include "platform/image/ImageWriter.hpp"

#include <cstdint>
#include <filesystem>

namespace sheettest {

// "Grain.tif" in the folder: a page of noise at 72 dpi (a Letter page
// unless told); as a 16-bit sheet it takes seconds to render or send.
inline std::filesystem::path grain(const std::filesystem::path& folder, int width = 1224, int height = 1584) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  std::uint32_t seed = 7;
  for (int i = 0; i < b.width * b.height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    b.data.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  const auto file = folder / "Grain.tif";
  platform::writeImageFile(b, file, {});
  return file;
}

}  // namespace sheettest
