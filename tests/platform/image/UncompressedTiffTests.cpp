#include <gtest/gtest.h>

#include <tiffio.h>

#include <string>
#include <vector>

#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "tests/support/TemporaryHome.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr int width = 7, height = 11;

struct Layout {
  const char* name;
  std::uint16_t photometric, samples, bits, extra;
  bool bigEndian;
  std::uint32_t rowsPerStrip;
};

// A picture whose every sample differs, so a misplaced row, column or byte shows.
std::vector<std::uint8_t> samplesFor(const Layout& l) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < l.samples; ++c) {
        const unsigned v = static_cast<unsigned>((y * width + x) * l.samples + c);
        if (l.bits == 8) {
          bytes.push_back(static_cast<std::uint8_t>(v * 3 % 251));
        } else {
          const unsigned w = (v * 797 + 40000) % 65536;
          bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));  // native (little-endian) order
          bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        }
      }
  return bytes;
}

fs::path write(const Layout& l, std::uint16_t compression, const std::string& suffix) {
  const fs::path path = testsupport::temporaryHome() / (std::string(l.name) + suffix + ".tif");
  TIFF* t = TIFFOpen(path.c_str(), l.bigEndian ? "wb" : "wl");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
  if (l.extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &l.extra);
  std::vector<std::uint8_t> bytes = samplesFor(l);
  const std::size_t row = bytes.size() / height;
  for (int y = 0; y < height; ++y) TIFFWriteScanline(t, bytes.data() + row * y, static_cast<std::uint32_t>(y), 0);
  TIFFClose(t);
  return path;
}

Bitmap render(const Image& image, const std::optional<Rect>& region = std::nullopt) {
  RenderOptions options;
  options.region = region;
  return ImageContext(WorkingSpace::sRGB).render(image, PixelFormat::rgba16, options);
}

}  // namespace

// Uncompressed strip files are read in place, region by region; LZW files of
// the same samples go through the library's own reader. Both must give the
// same pixels whichever way and order a render asks for them.
TEST(UncompressedTiff, ReadsTheSamePixelsAsTheLibraryInAnyOrder) {
  const Layout layouts[] = {
      {"gray8", PHOTOMETRIC_MINISBLACK, 1, 8, 0, false, 3},
      {"gray16", PHOTOMETRIC_MINISBLACK, 1, 16, 0, false, 1},
      {"gray16-big-endian", PHOTOMETRIC_MINISBLACK, 1, 16, 0, true, 4},
      {"gray16-one-strip", PHOTOMETRIC_MINISBLACK, 1, 16, 0, false, 1000},
      {"gray-alpha16", PHOTOMETRIC_MINISBLACK, 2, 16, EXTRASAMPLE_UNASSALPHA, false, 5},
      {"rgb8", PHOTOMETRIC_RGB, 3, 8, 0, false, 2},
      {"rgb16-big-endian", PHOTOMETRIC_RGB, 3, 16, 0, true, 3},
      {"rgba16", PHOTOMETRIC_RGB, 4, 16, EXTRASAMPLE_UNASSALPHA, false, 6},
      {"rgba8-associated", PHOTOMETRIC_RGB, 4, 8, EXTRASAMPLE_ASSOCALPHA, false, 4},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const Image plain = readImage(write(l, COMPRESSION_NONE, ""));
    const Image packed = readImage(write(l, COMPRESSION_LZW, "-lzw"));
    // Bottom rows first, then a middle column, then the whole picture turned,
    // so reads jump back and across strips.
    for (const Rect& region : {Rect{0, 0, width, 3}, Rect{3, 2, 2, 8}, Rect{0, 0, width, height}})
      EXPECT_EQ(render(plain, region).data, render(packed, region).data);
    EXPECT_EQ(render(plain.oriented(6)).data, render(packed.oriented(6)).data);
    EXPECT_EQ(render(plain.oriented(3)).data, render(packed.oriented(3)).data);
  }
}

// A file replaced after it was opened must not lend its pixels to the old
// image, which renders what it was opened with. Opened again, the name gives
// the new file, whichever reader it takes, never an earlier load's header.
TEST(UncompressedTiff, AFileReplacedAfterOpeningKeepsItsPixels) {
  const fs::path path = write({"replaced", PHOTOMETRIC_MINISBLACK, 1, 16, 0, false, 2}, COMPRESSION_NONE, "");
  const Bitmap before = render(readImage(path));
  const Image image = readImage(path);
  const Layout gray8{"gray8", PHOTOMETRIC_MINISBLACK, 1, 8, 0, false, 1};
  fs::rename(write(gray8, COMPRESSION_NONE, ""), path);
  EXPECT_EQ(render(image).data, before.data);
  EXPECT_EQ(render(readImage(path)).data, render(readImage(write(gray8, COMPRESSION_NONE, "-copy"))).data);

  const Layout rgb16{"rgb16", PHOTOMETRIC_RGB, 3, 16, 0, false, 3};
  fs::rename(write(rgb16, COMPRESSION_LZW, ""), path);
  EXPECT_EQ(readImageHeader(path).colorModel, "RGB");
  EXPECT_EQ(render(readImage(path)).data, render(readImage(write(rgb16, COMPRESSION_LZW, "-copy"))).data);
}
