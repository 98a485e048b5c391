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
  // Decoded once into 16-bit RGB: the previews' colour steps then start from
  // the same four channels whatever the source holds (a one-band gray file
  // came out of the gray path black), and switching modes decodes nothing.
  try {
    return platform::Image::fromBitmap(
        platform::ImageContext(platform::WorkingSpace::sRGB).render(scaled, platform::PixelFormat::rgba16));
  } catch (const platform::ImageError&) {
    return scaled;
  }
}

}  // namespace app
