/*
 * Decodes the first sample plane of a tiled, plane-separated TIFF through libtiff into a
 * one-channel raster. The tags are checked first, and a file of another layout gives nothing, so
 * that the caller can turn to its usual reader; past those checks a tile that fails to decode
 * throws. The raster is allocated from the size in the tags, which is why ReadRampCommand reads
 * the header, with its size limits, before calling this.
 */
#include "main/commands/SeparateTileTIFF.hpp"

#include "platform/image/ImageError.hpp"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tool {

std::optional<platform::ImageRaster> readSeparateTileTIFF(const std::filesystem::path& path) {
  // libtiff's own complaints would reach the terminal; the answer tells the user.
  TIFFSetWarningHandler(nullptr);
  // libtiff's error handler is global, so the old one is put back on the way out, the throw
  // included. Being declared before the file, this object outlives it, and TIFFClose still runs
  // quietly.
  struct QuietErrors {
    TIFFErrorHandler previous = TIFFSetErrorHandler(nullptr);
    ~QuietErrors() { TIFFSetErrorHandler(previous); }
  } quiet;
  std::unique_ptr<TIFF, decltype(&TIFFClose)> file(TIFFOpen(path.c_str(), "r"), &TIFFClose);
  if (!file) return std::nullopt;
  TIFF* tiff = file.get();
  std::uint16_t planar = PLANARCONFIG_CONTIG, bits = 0, format = SAMPLEFORMAT_UINT;
  std::uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
  // A missing tag yields the default of the TIFF standard, such as contiguous planes or unsigned
  // integers.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  if (!TIFFIsTiled(tiff) || planar != PLANARCONFIG_SEPARATE || format != SAMPLEFORMAT_UINT || (bits != 8 && bits != 16))
    return std::nullopt;
  if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1 ||
      TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) != 1 || TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight) != 1 ||
      width == 0 || height == 0 || tileWidth == 0 || tileHeight == 0)
    return std::nullopt;

  const std::size_t bytes = bits / 8;
  const auto tileSize = TIFFTileSize(tiff);
  // The copy below reads a full tile of one plane, and a smaller buffer would be read past its
  // end.
  if (tileSize < static_cast<tmsize_t>(std::size_t{tileWidth} * tileHeight * bytes)) return std::nullopt;
  platform::ImageRaster raster;
  raster.width = static_cast<int>(width);
  raster.height = static_cast<int>(height);
  raster.channels = 1;
  raster.bitsPerSample = bits;
  raster.imageBitsPerComponent = bits;
  raster.data.assign(std::size_t{width} * height * bytes, 0);
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileSize));
  for (std::uint32_t top = 0; top < height; top += tileHeight) {
    for (std::uint32_t left = 0; left < width; left += tileWidth) {
      if (TIFFReadTile(tiff, tile.data(), left, top, 0, 0) < 0)
        throw platform::ImageError(platform::ImageError::Kind::corrupt,
                                   "The tile at " + std::to_string(left) + ", " + std::to_string(top) + " of " +
                                       path.filename().string() + " could not be decoded.");
      // Tiles on the right and bottom edges are stored at full size with padding, which is left
      // out here. An image 300 pixels wide with tiles of 256 takes 44 columns from the second
      // tile.
      const std::uint32_t rows = std::min(tileHeight, height - top), columns = std::min(tileWidth, width - left);
      for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t x = 0; x < columns; ++x) {
          // Rows lie tileWidth samples apart in the tile but width samples apart in the raster.
          const std::uint8_t* from = tile.data() + (std::size_t{y} * tileWidth + x) * bytes;
          std::uint8_t* to = raster.data.data() + ((std::size_t{top} + y) * width + left + x) * bytes;
          if (bytes == 1) {
            to[0] = from[0];
          } else {
            // libtiff hands 16-bit samples over in this machine's order; the raster keeps them little-endian.
            std::uint16_t value;
            std::copy(from, from + 2, reinterpret_cast<std::uint8_t*>(&value));
            // Mask and shift work on the value, not on its bytes in memory, so 0x1234 becomes 34,
            // 12 on any machine.
            to[0] = static_cast<std::uint8_t>(value & 0xff);
            to[1] = static_cast<std::uint8_t>(value >> 8);
          }
        }
      }
    }
  }
  return raster;
}

}  // namespace tool
