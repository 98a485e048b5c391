#include "VelinorApp/Sheets/GraySampler.hpp"

#include "VelinorApp/Sheets/SamplerRaster.hpp"

namespace app {

using samplers::pixelAt;
using samplers::render;

std::optional<GraySampler> GraySampler::make(const platform::Image& image, const platform::ImageContext& context) {
  auto r = render(image, context, platform::PixelFormat::gray8);
  if (!r) return std::nullopt;
  GraySampler s;
  s.width = r->width;
  s.height = r->height;
  s.bytesPerRow = r->bytesPerRow;
  s.data = std::move(r->data);
  return s;
}

std::optional<double> GraySampler::gray(double x, double y) const {
  const auto p = pixelAt(x, y, width, height);
  if (!p) return std::nullopt;
  const std::size_t offset = static_cast<std::size_t>(p->second) * bytesPerRow + p->first;
  if (offset >= data.size()) return std::nullopt;
  return data[offset] / 255.0;
}

}  // namespace app
