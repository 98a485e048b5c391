/*
 * Renders an image to RGBA bytes through the shared sampler code and reads single pixels back from
 * the stored buffer.
 */
#include "VelinorApp/Sheets/RGBSampler.hpp"

#include "VelinorApp/Sheets/SamplerRaster.hpp"

namespace app {

using samplers::pixelAt;

std::optional<RGBSampler> RGBSampler::make(const platform::Image& image, const platform::ImageContext& context) {
  return samplers::makeSampler<RGBSampler>(image, context, platform::PixelFormat::rgba8);
}

std::optional<std::array<int, 3>> RGBSampler::color(double x, double y) const {
  const auto p = pixelAt(x, y, width, height);
  if (!p) return std::nullopt;
  // Rows are stepped by bytesPerRow, not width × 4, so padding at a row's end does not shift the
  // rows after it.
  const std::size_t offset = static_cast<std::size_t>(p->second) * bytesPerRow + static_cast<std::size_t>(p->first) * 4;
  if (offset + 2 >= data.size()) return std::nullopt;
  return std::array<int, 3>{data[offset], data[offset + 1], data[offset + 2]};
}

}  // namespace app
