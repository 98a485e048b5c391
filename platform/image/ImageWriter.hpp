#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"

namespace platform {

enum class ImageFileType { tiff, png, jpeg };

struct ImageWriteOptions {
  ImageFileType type = ImageFileType::tiff;
  // Written as the resolution tag (pixels per inch) when given.
  std::optional<double> dpi;
  // 0…1, JPEG only.
  double jpegQuality = 0.9;
  // The embedded profile: the given bytes, or else the standard profile of the
  // bitmap's colour space (sRGB or Gray Gamma 2.2); device values
  // (BitmapColorSpace::none) and embedProfile false embed none.
  bool embedProfile = true;
  std::optional<std::vector<std::uint8_t>> iccProfile;
};

// Writers for TIFF and PNG (8/16-bit gray, RGB or RGBA) and JPEG (8-bit gray
// or RGB; deeper or alpha bitmaps are reduced). RGBA goes to TIFF with its
// alpha marked associated when premultiplied, to PNG un-premultiplied.
// Files are written beside the target and renamed over it only when complete,
// so a failure never leaves a partial file in place of a good one.
// Throws ImageError (writeFailed, emptyImage, unsupportedColorModel).
void writeImageFile(const Bitmap& bitmap, const std::filesystem::path& path, const ImageWriteOptions& options);
// PNG or JPEG bytes in memory.
std::vector<std::uint8_t> encodeImage(const Bitmap& bitmap, const ImageWriteOptions& options);
// Renders strip by strip straight into the file, so the whole raster is never
// in memory; a cancelled or failed render leaves the old file untouched.
void writeImageFile(const ImageContext& context, const Image& image, PixelFormat format,
                    const std::filesystem::path& path, const ImageWriteOptions& options,
                    const RenderOptions& renderOptions = {});

}  // namespace platform
