#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/Image.hpp"

namespace platform {

// What a file's header says, read without decoding the pixels.
struct ImageHeader {
  std::string format;          // "jpeg", "png", "tiff", "heif", "gif", "bmp", "psd"
  int pixelWidth = 0;          // as stored, before the orientation is applied
  int pixelHeight = 0;
  int orientation = 1;         // EXIF/TIFF orientation, 1 to 8
  std::optional<double> dpiX;  // absent when the file records no resolution
  std::optional<double> dpiY;
  std::string colorModel;      // "Gray", "RGB", "CMYK", "Lab"
  std::optional<std::string> profileName;  // the embedded ICC profile's description
  std::vector<std::uint8_t> profile;       // the embedded ICC profile, empty when none
  int bitsPerComponent = 8;
  int colorComponents = 3;     // without alpha
  bool hasAlpha = false;
};

struct ImageReadOptions {
  // Turn the picture as its orientation tag says.
  bool applyOrientation = false;
  // Convert an embedded profile to sRGB (an image without one is taken as
  // sRGB). Off: the stored values are taken as they are, for device-value
  // targets that must reach the printer untouched.
  bool colorManaged = true;
};

// The values of a file as stored, for reading back rendered ramps: 8 bits per
// sample when the image has fewer than 16, else 16 (little-endian); one
// channel for gray, otherwise four with the colour samples first and a zero
// fourth sample. Rows from the top.
struct ImageRaster {
  int width = 0;
  int height = 0;
  int channels = 1;
  int bitsPerSample = 8;
  int colorComponents = 1;      // of the image itself
  int imageBitsPerComponent = 8;
  std::optional<std::string> profileName;
  std::vector<std::uint8_t> data;
  std::uint32_t sample(int x, int y, int channel) const;
};

// Readers for JPEG, PNG, TIFF (8/16-bit, extra alpha), HEIC, BMP, GIF and PSD.
// Every one throws ImageError: fileNotReadable, unsupportedFormat, corrupt,
// unsupportedColorModel, tooLarge (over ImageLimits), emptyImage.
ImageHeader readImageHeader(const std::filesystem::path& path);
// The image, decoded lazily as renders ask for its pixels.
Image readImage(const std::filesystem::path& path, const ImageReadOptions& options = {});
// Decoded now, its longer side at most `maximumPixelSize` (never enlarged),
// orientation applied, in sRGB.
Image readThumbnail(const std::filesystem::path& path, int maximumPixelSize);
ImageRaster readImageRaster(const std::filesystem::path& path);

}  // namespace platform
