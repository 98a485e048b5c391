#include "VelinorApp/Negatives/PreviewImage.hpp"

#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"

#include <algorithm>
#include <cmath>

namespace app {

platform::Image previewImage(const platform::Image& image) {
  const double w = image.extent().width;
  const double h = image.extent().height;
  const double longer = std::max(w, h);
  if (!(longer > previewLimit) || !std::isfinite(longer)) return image;
  const platform::Image scaled = image.lanczosScaled(previewLimit / longer, 1.0);
  // Decoded once into 16-bit RGB: every later render (a mode, a curve, the
  // mirror) starts from the small copy instead of scaling the whole file
  // again.
  try {
    return platform::Image::fromBitmap(
               platform::ImageContext(platform::WorkingSpace::sRGB).render(scaled, platform::PixelFormat::rgba16))
        .withSourceOf(image);
  } catch (const platform::ImageError&) {
    return scaled;
  }
}

}  // namespace app
