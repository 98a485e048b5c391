/*
 * Carries calibration images from file to raster with their stored pixel values kept.
 * composeCalibrationSheet drives the rest: it loads each placed image without colour management,
 * sets nearest-neighbour sampling, turns it, fits it into its frame in raster pixels and lays it
 * over a white page. renderUnmanaged then turns that lazy image into pixels. Failures come back as
 * an empty optional or default resolution; one image that fails leaves the others in place.
 */
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"

#include <cmath>
#include <exception>

#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"

namespace app {

using platform::Image;
using platform::Rect;

TargetDPI targetDPI(const std::filesystem::path& file) {
  try {
    const platform::ImageHeader header = platform::readImageHeader(file);
    // Zero, negative and infinite values count as unrecorded; NaN does too, since it fails the
    // comparison with 0.
    const auto usable = [](const std::optional<double>& v) { return v && *v > 0 && std::isfinite(*v); };
    TargetDPI dpi;
    if (usable(header.dpiX)) dpi.x = *header.dpiX;
    else if (usable(header.dpiY)) dpi.x = *header.dpiY;
    dpi.y = usable(header.dpiY) ? *header.dpiY : dpi.x;
    return dpi;
  } catch (const std::exception&) {
    return {};
  }
}

bool isTargetFileType(const std::filesystem::path& file) {
  const std::string extension = platform::lowercased(file.extension().string());
  return extension == ".tif" || extension == ".tiff" || extension == ".png";
}

std::optional<Image> loadUnmanagedImage(const std::filesystem::path& file) {
  try {
    platform::ImageReadOptions options;
    options.colorManaged = false;
    return platform::readImage(file, options);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<platform::Bitmap> renderUnmanaged(const Image& image) {
  const Rect extent = image.extent();
  if (extent.isInfinite() || extent.isEmpty()) return std::nullopt;
  try {
    // sRGB in, sRGB out: the stored values pass through unconverted.
    platform::Bitmap bitmap = platform::ImageContext(platform::WorkingSpace::sRGB).render(image, platform::PixelFormat::rgba8);
    // Only the label changes here, after rendering; the pixel values stay as they are.
    bitmap.colorSpace = platform::BitmapColorSpace::none;
    return bitmap;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Image> fitCalibrationTile(const Image& image, const Rect& target) {
  const Rect e = image.extent();
  // Written as !(x > 0) so that a NaN side is refused along with zero and negative ones.
  if (e.isInfinite() || e.isEmpty() || !(target.width > 0) || !(target.height > 0)) return std::nullopt;
  // The smaller ratio keeps the whole image inside: 100 x 50 in a 300 x 300 target at the origin
  // gives k = min(3, 6) = 3, so x = 0 and y = (300 - 150) / 2 = 75.
  const double k = std::min(target.width / e.width, target.height / e.height);
  const double x = target.minX() + (target.width - e.width * k) / 2;
  const double y = target.minY() + (target.height - e.height * k) / 2;
  // Scaling is about the origin, so the scaled corner of the extent is subtracted to land exactly
  // on x, y.
  return image.transformed({k, 0, 0, k, x - e.minX() * k, y - e.minY() * k});
}

std::optional<platform::Bitmap> composeCalibrationSheet(const SheetDocument& document, double ppi) {
  // Frames are in points, 72 to the inch: at 720 ppi s is 10, and a frame x of 36 becomes pixel
  // 360.
  const double s = ppi / 72.0;
  const auto width = SheetRenderer::rasterSide(document.layout.paperSize.width, ppi);
  const auto height = SheetRenderer::rasterSide(document.layout.paperSize.height, ppi);
  if (width <= 0 || height <= 0) return std::nullopt;
  const Rect page{0, 0, double(width), double(height)};
  Image sheet = Image::constant({1, 1, 1, 1}).cropped(page);
  for (const PlacedImage& placed : document.images) {
    const auto loaded = loadUnmanagedImage(placed.sourceURL);
    if (!loaded) continue;
    // Nearest sampling is chosen before the turn and the fit, so that the scaling repeats or drops
    // pixels and does not blend neighbours.
    const Image turned = orientedImage(loaded->samplingNearest(), placed.rotationQuarterTurns);
    const Rect& f = placed.frame;
    const auto fitted = fitCalibrationTile(turned, {f.x * s, f.y * s, f.width * s, f.height * s});
    if (!fitted) continue;
    // Later images in the document cover earlier ones where they overlap.
    sheet = fitted->composited(sheet);
  }
  return renderUnmanaged(sheet.cropped(page));
}

}  // namespace app
