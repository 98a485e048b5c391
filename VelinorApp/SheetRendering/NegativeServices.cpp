/*
 * Builds a negative from a positive image as a chain of image operations: gray, optional
 * mirroring, inversion, then an optional curve. The curve becomes a one-pixel-high bitmap that
 * serves as a colour map.
 */
#include "VelinorApp/SheetRendering/NegativeServices.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app::negative {

using platform::Image;

Image desaturate(const Image& image) {
  const std::array<double, 4> luminance{0.2126, 0.7152, 0.0722, 0};
  return image.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1});
}

// With a width of 100, x = 30 lands at 70.
Image mirrored(const Image& image) {
  const double w = image.extent().width;
  return image.transformed(platform::AffineTransform{-1, 0, 0, 1, w, 0});
}

Image applyCurve(const std::vector<double>& curve, const Image& image) {
  if (curve.empty()) return image;
  platform::Bitmap strip;
  strip.width = static_cast<int>(curve.size());
  strip.height = 1;
  strip.format = platform::PixelFormat::rgb16;
  strip.colorSpace = platform::BitmapColorSpace::sRGB;
  // Three 16-bit channels take 6 bytes per curve entry.
  strip.data.resize(curve.size() * 6);
  auto* p = reinterpret_cast<std::uint16_t*>(strip.data.data());
  for (const double entry : curve) {
    // Non-finite entries become 0, since clamp would let NaN through to the integer conversion. An
    // entry of 50 gives 0.5 and is stored as 32768.
    const double v = std::isfinite(entry) ? std::clamp(entry / 100.0, 0.0, 1.0) : 0.0;
    const auto sample = static_cast<std::uint16_t>(std::lround(v * 65535.0));
    *p++ = sample;
    *p++ = sample;
    *p++ = sample;
  }
  return image.colorMap(Image::fromBitmap(strip));
}

Image renderNegative(const Image& image, bool mirror, const std::optional<std::vector<double>>& curve) {
  Image result = desaturate(image);
  if (mirror) result = mirrored(result);
  // The inversion precedes the curve, so curve entries are looked up by the negative's values, not
  // the positive's.
  result = result.colorInvert();
  if (curve && !curve->empty()) result = applyCurve(*curve, result);
  return result;
}

Image applyImageEdits(const ImageEdits& edits, const Image& image) {
  // The tonal transfer belongs to the negatives' image editor; until the
  // renderer is wired to it, edited tiles render as their source.
  (void)edits;
  return image;
}

}  // namespace app::negative
