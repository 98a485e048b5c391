/*
 * Renders an image to 8-bit gray once, then answers point look-ups from the stored bytes.
 */
#include "VelinorApp/Sheets/GraySampler.hpp"

#include "VelinorApp/Sheets/SamplerRaster.hpp"

namespace app {

using samplers::pixelAt;

std::optional<GraySampler> GraySampler::make(const platform::Image& image, const platform::ImageContext& context) {
  return samplers::makeSampler<GraySampler>(image, context, platform::PixelFormat::gray8);
}

std::optional<double> GraySampler::gray(double x, double y) const {
  const auto p = pixelAt(x, y, width, height);
  if (!p) return std::nullopt;
  // Rows are bytesPerRow apart, which may exceed width: row 2, column 5 with a stride of 16 is
  // byte 37.
  const std::size_t offset = static_cast<std::size_t>(p->second) * bytesPerRow + p->first;
  if (offset >= data.size()) return std::nullopt;
  return data[offset] / 255.0;
}

}  // namespace app
