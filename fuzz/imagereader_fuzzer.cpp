// A placed or scanned image's file as the image reader opens it: the format
// from its first bytes, the size, the resolution it records (PNG chunks,
// JFIF fields, TIFF tags) and the embedded profile. It gives a header with
// sound values or an ImageError that says what is wrong.
#include "fuzz/FuzzSupport.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageLimits.hpp"
#include "platform/image/ImageReader.hpp"

#include <cmath>

namespace {

void expectResolution(const std::optional<double>& dpi) {
  if (dpi) fuzz::expect(std::isfinite(*dpi) && *dpi > 0, "a recorded resolution is finite and above 0");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fresh name each time: the decoding library keeps what it loaded by name.
  static unsigned long count = 0;
  const auto file = fuzz::writeInput("image-" + std::to_string(count++), std::span(data, size));
  platform::ImageHeader header;
  try {
    header = platform::readImageHeader(file);
    std::filesystem::remove(file);
  } catch (const platform::ImageError& error) {
    std::filesystem::remove(file);
    fuzz::expect(std::string(error.what()).size() > 0, "a refused image says why");
    return 0;
  }
  fuzz::expect(header.pixelWidth > 0 && header.pixelHeight > 0 &&
                   static_cast<std::int64_t>(header.pixelWidth) * header.pixelHeight <=
                       platform::ImageLimits::maximumPixelCount(),
               "an opened image has pixels, within the limit");
  fuzz::expect(header.orientation >= 1 && header.orientation <= 8, "the orientation is one of the eight");
  fuzz::expect(header.dpiX.has_value() == header.dpiY.has_value(), "a resolution has both axes");
  expectResolution(header.dpiX);
  expectResolution(header.dpiY);
  fuzz::expect(header.profileName.has_value() <= !header.profile.empty(), "only an embedded profile is named");
  return 0;
}
