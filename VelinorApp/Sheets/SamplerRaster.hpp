#pragma once
// What the two eyedropper samplers share: the render into a plain bitmap and
// the unit-point rule (origin bottom left, y up; rows stored from the top).
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace app::samplers {

struct Rendered {
  int width = 0, height = 0, bytesPerRow = 0;
  std::vector<std::uint8_t> data;
};

inline std::optional<Rendered> render(const platform::Image& image, const platform::ImageContext& context,
                                      platform::PixelFormat format) {
  const platform::Rect extent = image.extent();
  if (extent.isInfinite() || extent.isEmpty()) return std::nullopt;
  try {
    platform::Bitmap bitmap = context.render(image, format);
    if (bitmap.width <= 0 || bitmap.height <= 0) return std::nullopt;
    const int bytesPerRow = static_cast<int>(bitmap.bytesPerRow());
    return Rendered{bitmap.width, bitmap.height, bytesPerRow, std::move(bitmap.data)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Column and row (from the top) of a unit point; none outside 0…1.
inline std::optional<std::pair<int, int>> pixelAt(double x, double y, int width, int height) {
  if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) return std::nullopt;
  const int column = std::min(width - 1, static_cast<int>(std::floor(x * width)));
  const int row = std::min(height - 1, static_cast<int>(std::floor((1 - y) * height)));
  return std::pair{column, row};
}

// A sampler of the render's bitmap; none when it cannot be made.
template <class Sampler>
std::optional<Sampler> makeSampler(const platform::Image& image, const platform::ImageContext& context,
                                   platform::PixelFormat format) {
  auto r = render(image, context, format);
  if (!r) return std::nullopt;
  Sampler s;
  s.width = r->width;
  s.height = r->height;
  s.bytesPerRow = r->bytesPerRow;
  s.data = std::move(r->data);
  return s;
}

}  // namespace app::samplers
