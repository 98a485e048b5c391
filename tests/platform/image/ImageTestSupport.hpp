#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"
#include <cstring>

namespace imagetest {

// An 8-bit sRGB gray bitmap from rows given top first.
inline platform::Bitmap gray8(int width, int height, std::vector<std::uint8_t> values) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::sRGB;
  b.data = std::move(values);
  return b;
}

// A float RGBA bitmap with straight alpha, rows top first.
inline platform::Bitmap rgbaFloat(int width, int height, const std::vector<float>& values) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::rgbaFloat;
  b.premultiplied = false;
  b.data.resize(values.size() * sizeof(float));
  std::memcpy(b.data.data(), values.data(), b.data.size());
  return b;
}

// Renders as premultiplied float RGBA and returns the floats, rows top first.
inline std::vector<float> floats(const platform::Image& image, platform::WorkingSpace space = platform::WorkingSpace::sRGB) {
  platform::ImageContext context(space);
  platform::Bitmap b = context.render(image, platform::PixelFormat::rgbaFloat);
  std::vector<float> out(b.data.size() / sizeof(float));
  std::memcpy(out.data(), b.data.data(), b.data.size());
  return out;
}

// The red channel of each pixel, rows top first.
inline std::vector<float> reds(const platform::Image& image, platform::WorkingSpace space = platform::WorkingSpace::sRGB) {
  std::vector<float> all = floats(image, space), out;
  for (std::size_t i = 0; i < all.size(); i += 4) out.push_back(all[i]);
  return out;
}

}  // namespace imagetest
