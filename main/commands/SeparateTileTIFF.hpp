#pragma once
#include "platform/image/ImageReader.hpp"

#include <filesystem>
#include <optional>

namespace tool {

// libvips cannot decode a TIFF whose samples lie in separate planes cut into
// tiles, though such files are valid and other tools read them. This reads
// the first sample plane of one (8 or 16 bits, any compression libtiff
// decodes) into a one-channel raster; nothing for any other file, which the
// image layer then reads as usual. Throws platform::ImageError corrupt when a
// tile cannot be decoded.
std::optional<platform::ImageRaster> readSeparateTileTIFF(const std::filesystem::path& path);

}  // namespace tool
