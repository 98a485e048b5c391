#pragma once
// Photographs as many tests and benchmarks need them by the hundred: RGB
// TIFFs of a camera's size, each of one colour of its own, compressed so that
// hundreds of them take little room on disk.
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace testsupport {

// The colour of photo `index`: no two of the first 4096 alike, none gray.
inline std::array<std::uint8_t, 3> photoColor(std::size_t index) {
  return {static_cast<std::uint8_t>(40 + 12 * (index % 16)), static_cast<std::uint8_t>(40 + 12 * (index / 16 % 16)),
          static_cast<std::uint8_t>(30 + 12 * (index / 256 % 16) + (index % 2 ? 0 : 3))};
}

inline void writePhoto(const std::filesystem::path& path, int width, int height, std::size_t index,
                       double ppi = 300) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path.string());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(ppi));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(ppi));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const auto color = photoColor(index);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (std::size_t x = 0; x < row.size(); ++x) row[x] = color[x % 3];
  for (int y = 0; y < height; ++y)
    if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      TIFFClose(tiff);
      throw std::runtime_error("cannot write " + path.string());
    }
  TIFFClose(tiff);
}

}  // namespace testsupport
