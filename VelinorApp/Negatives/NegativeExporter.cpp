/*
 * Turns an image into an 8- or 16-bit RGB or gray bitmap, or straight into a file. Each render
 * first asks renderArea for a usable pixel rectangle, then sizes the strips from it, and only then
 * runs the platform call inside attempt, which turns failures into an empty result or false.
 * Bitmaps from the render methods can be passed on to write or writeProofImage, while exportImage
 * renders and writes in one call.
 */
#include "VelinorApp/Negatives/NegativeExporter.hpp"

#include "platform/core/Error.hpp"
#include "platform/image/ImageWriter.hpp"

#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <system_error>

namespace app {

namespace {

constexpr long long stripBudget = 67'108'864;  // 64 MiB

// Four components of one or two bytes each, so 1000 pixels take 4000 or 8000 bytes. The gray strip
// height is worked out from this too.
long long rgbaRowBytes(int width, int bitsPerComponent) {
  return (bitsPerComponent == 16 ? 8LL : 4LL) * width;
}

// Runs a render; every failure (including memory) comes back as nothing.
template <class F>
auto attempt(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const platform::Error&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const std::system_error&) {
  }
  // Reached only after one of the exceptions above: the empty value is nullopt for the render
  // lambdas and false for the writing ones. Exceptions of other types pass on to the caller.
  return {};
}

}  // namespace

NegativeExporter::NegativeExporter() : context(platform::WorkingSpace::sRGB) {}

NegativeExporter::NegativeExporter(platform::ImageContext ctx) : context(ctx) {}

int NegativeExporter::rgbRowsPerStrip(int width, int bitsPerComponent) {
  const long long b = rgbaRowBytes(width, bitsPerComponent);
  if (b <= 0) return 64;
  // 10000 pixels at 16 bits make 80000 bytes a row, so 838 rows fit. At exactly 1 MiB a row the
  // division gives 64, the same as the fixed height for wider rows, so the strip height does not
  // jump there.
  return b <= 1'048'576 ? static_cast<int>(stripBudget / b) : 64;
}

int NegativeExporter::grayRowsPerStrip(int width, int height, int bitsPerComponent) {
  const long long b = rgbaRowBytes(width, bitsPerComponent);
  const long long fit = (b <= 0 || b > stripBudget) ? 0 : stripBudget / b;
  // With 80000 bytes a row, fit is 838: a height of 500 gives 500 rows and a height of 2000 gives
  // 838. The lower bound is applied last, so an image 100 high still gets 256, as does a row
  // larger than the whole budget.
  return static_cast<int>(std::max(256LL, std::min(fit, static_cast<long long>(height))));
}

std::optional<platform::Rect> NegativeExporter::renderArea(const platform::Image& image) {
  const platform::Rect& e = image.extent();
  // Tested before rounding, because the comparisons below are all false for NaN and would let it
  // through.
  if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.width) || !std::isfinite(e.height))
    return std::nullopt;
  const platform::Rect r = e.standardized().integral();
  // These limits keep width and height within int for the casts the callers make, and eight bytes
  // times the width within int as well.
  if (r.width < 1 || r.height < 1 || r.width > INT_MAX / 8 || r.height > INT_MAX) return std::nullopt;
  return r;
}

std::optional<platform::Bitmap> NegativeExporter::renderRGB(const platform::Image& image, int bitsPerComponent,
                                                            const DrawStep& draw) const {
  const auto area = renderArea(image);
  if (!area) return std::nullopt;
  return attempt([&]() -> std::optional<platform::Bitmap> {
    platform::RenderOptions options;
    options.region = *area;
    options.rowsPerStrip = rgbRowsPerStrip(static_cast<int>(area->width), bitsPerComponent);
    platform::Bitmap bitmap = context.render(
        image, bitsPerComponent == 16 ? platform::PixelFormat::rgba16 : platform::PixelFormat::rgba8, options);
    // Drawing happens inside attempt, so an allocation failure in the callback also yields nothing
    // instead of reaching the caller.
    if (draw) draw(bitmap);
    return bitmap;
  });
}

std::optional<platform::Bitmap> NegativeExporter::renderGray(const platform::Image& image, int bitsPerComponent,
                                                             const ProgressStep& progress,
                                                             const DrawStep& draw) const {
  const auto area = renderArea(image);
  if (!area) return std::nullopt;
  return attempt([&]() -> std::optional<platform::Bitmap> {
    platform::RenderOptions options;
    options.region = *area;
    options.rowsPerStrip =
        grayRowsPerStrip(static_cast<int>(area->width), static_cast<int>(area->height), bitsPerComponent);
    options.progress = progress;
    options.grayAsEncoded = true;
    platform::Bitmap bitmap = context.render(
        image, bitsPerComponent == 16 ? platform::PixelFormat::gray16 : platform::PixelFormat::gray8, options);
    if (draw) draw(bitmap);
    return bitmap;
  });
}

bool NegativeExporter::exportImage(const platform::Image& image, const std::filesystem::path& path,
                                   NegativeFileFormat format, std::optional<double> dpi) const {
  const auto area = renderArea(image);
  if (!area) return false;
  const int bits = format == NegativeFileFormat::tiff16 ? 16 : 8;
  platform::ImageWriteOptions write;
  write.type = format == NegativeFileFormat::png8 ? platform::ImageFileType::png : platform::ImageFileType::tiff;
  write.dpi = dpi;
  platform::RenderOptions options;
  options.region = *area;
  options.rowsPerStrip = grayRowsPerStrip(static_cast<int>(area->width), static_cast<int>(area->height), bits);
  options.grayAsEncoded = true;
  return attempt([&]() -> bool {
    platform::writeImageFile(context, image, bits == 16 ? platform::PixelFormat::gray16 : platform::PixelFormat::gray8,
                             path, write, options);
    return true;
  });
}

bool NegativeExporter::write(const platform::Bitmap& bitmap, const std::filesystem::path& path,
                             NegativeFileFormat format, std::optional<double> dpi) const {
  platform::ImageWriteOptions options;
  options.type = format == NegativeFileFormat::png8 ? platform::ImageFileType::png : platform::ImageFileType::tiff;
  options.dpi = dpi;
  return attempt([&]() -> bool {
    platform::writeImageFile(bitmap, path, options);
    return true;
  });
}

bool writeProofImage(const platform::Bitmap& bitmap, const std::filesystem::path& path, bool asJPEG) {
  platform::ImageWriteOptions options;
  options.type = asJPEG ? platform::ImageFileType::jpeg : platform::ImageFileType::tiff;
  options.jpegQuality = 0.9;
  return attempt([&]() -> bool {
    platform::writeImageFile(bitmap, path, options);
    return true;
  });
}

}  // namespace app
