/*
 * Runs Google Test cases against the image reading and writing functions, using stored fixtures
 * and small files built on the spot in a temporary home. A typical case takes a file or bitmap
 * through the writer, the header reader, the colour-managed reader or the raw raster reader, then
 * compares the result with known sample values. Where the written file itself is in question,
 * libtiff opens it directly, so the platform reader is not its own witness. Failures are checked
 * by the kind of ImageError, and often by its message too. The pixel limit is global state, so the
 * test that lowers it has to put the old value back before reading normally again.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>

#include "platform/core/Files.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/image/ImageLimits.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/platform/image/ImageTestSupport.hpp"
#include "tests/support/DirectoryFirstTiff.hpp"
#include "tests/support/TemporaryHome.hpp"

using namespace platform;
using imagetest::gray8;
using imagetest::reds;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const std::string& name) { return testsupport::fixturesDir() / "image" / name; }

// Stored rows of the fixtures: red 10 20 30 / 40 50 60, green half of red, blue 200.
std::vector<float> redsIn255(const Image& image) {
  // Red comes as a fraction of 1. Scaling and rounding give whole numbers, so a later tolerance of
  // 0.5 demands the exact stored value: 20/255 comes back as 20.
  std::vector<float> values = reds(image);
  for (float& v : values) v = std::round(v * 255);
  return values;
}

// The zeros double as "not there": a tag the file lacks leaves its field untouched, and a file
// that cannot be opened gives back a struct of zeros.
struct TiffFields {
  std::uint16_t bits = 0, samples = 0, photometric = 0, extra = 0, unit = 0;
  float xres = 0;
  std::uint32_t profileSize = 0;
};

// Reads the tags through libtiff instead of readImageHeader, so a mistake shared by the platform's
// writer and reader would still show.
TiffFields tiffFields(const fs::path& path) {
  TiffFields f;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return f;
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &f.bits);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &f.photometric);
  std::uint16_t count = 0;
  std::uint16_t* extras = nullptr;
  // The array belongs to the open TIFF handle, so the first entry is copied out here, before
  // TIFFClose ends its life.
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &extras) && count > 0) f.extra = extras[0];
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &f.xres);
  TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &f.unit);
  void* profile = nullptr;
  // libtiff sets both the length and a pointer into its own memory. Only the length is kept,
  // because the pointer is no longer valid after TIFFClose.
  TIFFGetField(t, TIFFTAG_ICCPROFILE, &f.profileSize, &profile);
  TIFFClose(t);
  return f;
}

}  // namespace

// Reads each fixture twice, once for the header and once for the pixels, and expects both to agree
// on the size. Formats marked exact must give back the stored reds; the others may differ by up to
// 12 of 255.
TEST(ImageFiles, ReadsEveryFormatWithItsHeader) {
  struct Case {
    std::string file, format;
    bool exact;
  };
  const std::vector<Case> cases = {
      {"plain.png", "png", true},  {"orientation6.tif", "tiff", true}, {"plain.bmp", "bmp", true},
      {"plain.psd", "psd", true},  {"plain.gif", "gif", false},        {"orientation6.jpg", "jpeg", false},
      {"plain.heic", "heif", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImageHeader h = readImageHeader(fixture(c.file));
    EXPECT_EQ(h.format, c.format);
    // This holds for the orientation 6 files as well: the header gives the stored size, and
    // readImage does not turn the picture unless asked.
    EXPECT_EQ(h.pixelWidth, 3);
    EXPECT_EQ(h.pixelHeight, 2);
    EXPECT_EQ(h.colorModel, "RGB");
    const Image image = readImage(fixture(c.file));
    EXPECT_EQ(image.extent(), (Rect{0, 0, 3, 2}));
    const std::vector<float> values = redsIn255(image);
    const std::vector<float> stored{10, 20, 30, 40, 50, 60};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(values[i], stored[i], c.exact ? 0.5 : 12) << i;
  }
}

TEST(ImageFiles, AResolutionOfZeroIsNoResolution) {
  // A TIFF whose resolution tags are 300/0 and a PNG whose pHYs says 0
  // pixels per metre: placed images would otherwise get an endless size.
  for (const std::string name : {"zero-denominator-resolution.tif", "zero-density.png"}) {
    SCOPED_TRACE(name);
    const ImageHeader header = readImageHeader(fixture(name));
    EXPECT_EQ(header.pixelWidth, 2);
    // The dereference after << is evaluated only if the expectation fails, which is just when the
    // optional holds a value.
    EXPECT_FALSE(header.dpiX.has_value()) << *header.dpiX;
    EXPECT_FALSE(header.dpiY.has_value()) << *header.dpiY;
  }
}

TEST(ImageFiles, OrientationIsReadAndAppliedWhenAsked) {
  for (const std::string name : {"orientation6.tif", "orientation6.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readImageHeader(fixture(name)).orientation, 6);
    EXPECT_EQ(readImage(fixture(name)).extent(), (Rect{0, 0, 3, 2}));
    ImageReadOptions options;
    options.applyOrientation = true;
    const Image turned = readImage(fixture(name), options);
    // The quarter turn swaps the sides, so 3 × 2 becomes 2 × 3. The stored columns, read from the
    // bottom up, become the rows: 40 10, then 50 20, then 60 30.
    EXPECT_EQ(turned.extent(), (Rect{0, 0, 2, 3}));
    const std::vector<float> values = redsIn255(turned);
    // A quarter turn clockwise: the bottom-left stored pixel comes to the top-left.
    const std::vector<float> expected{40, 10, 50, 20, 60, 30};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(values[i], expected[i], 3) << i;
  }
  // Thumbnails apply it and keep within the limit.
  const Image thumb = readThumbnail(fixture("orientation6.tif"), 2);
  // The turned image is 2 × 3 and its longer side must fit into 2. The scale is 2/3, which makes
  // the height 2 and the width 4/3, giving 1 whole pixel.
  EXPECT_EQ(thumb.extent().height, 2);
  EXPECT_EQ(thumb.extent().width, 1);
  // A limit above the image's own size does not enlarge it.
  EXPECT_EQ(readThumbnail(fixture("orientation6.tif"), 192).extent(), (Rect{0, 0, 2, 3}));
  EXPECT_EQ(readImageHeader(fixture("plain.png")).orientation, 1);
  EXPECT_FALSE(readImage(fixture("plain.png")).sourceColorSpaceName().has_value());
}

TEST(ImageFiles, SixteenBitTiffWithExtraAlpha) {
  const ImageHeader h = readImageHeader(fixture("rgba16.tif"));
  EXPECT_EQ(h.bitsPerComponent, 16);
  EXPECT_TRUE(h.hasAlpha);
  // Alpha is reported by hasAlpha and left out of the colour count, so four samples give three
  // components.
  EXPECT_EQ(h.colorComponents, 3);
  const Bitmap b = ImageContext(WorkingSpace::sRGB).render(readImage(fixture("rgba16.tif")), PixelFormat::rgba16);
  // The arguments are x, y and channel: first the red of the left pixel, then the alpha and blue
  // of the one beside it.
  EXPECT_EQ(b.component(0, 0, 0), 65535u);
  EXPECT_EQ(b.component(1, 0, 3), 32768u);
  EXPECT_EQ(b.component(1, 0, 2), 32768u);  // premultiplied: full blue at half alpha
}

// Each case pairs a damaged, missing or unusual path with the kind of error it must give. The
// message must also contain the file name, so that a user handling many files can tell which one
// failed.
TEST(ImageFiles, BadInputGivesClearErrors) {
  const fs::path folder = testsupport::temporaryHome();
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = folder / name;
    writeFileAtomically(p, bytes);
    return p;
  };
  const std::vector<std::uint8_t> jpeg = readFile(fixture("orientation6.jpg"));
  // Keeping the first half preserves the start of the JPEG, so the file is still recognised as one
  // and counts as corrupt, not as an unsupported format.
  const std::vector<std::uint8_t> half(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  struct Case {
    fs::path path;
    ImageError::Kind kind;
  };
  // The entries are evaluated in order while the list is built, so the files exist before the loop
  // starts. bad.png holds the full eight-byte PNG signature and three bytes more, too few for a
  // first chunk: the format is known but the content is broken.
  const std::vector<Case> cases = {
      {folder / "missing.png", ImageError::Kind::fileNotReadable},
      {write("empty.png", {}), ImageError::Kind::emptyImage},
      {write("text.tif", {'h', 'e', 'l', 'l', 'o'}), ImageError::Kind::unsupportedFormat},
      {write("bad.png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}), ImageError::Kind::corrupt},
      {write("half.jpg", half), ImageError::Kind::corrupt},
      // Not files: the decoder never gets to wait on them.
      {[&] {
         ::mkfifo((folder / "pipe.tif").c_str(), 0600);
         // Opening a named pipe for reading normally blocks until something opens it for writing.
         // Nothing does here, so a reader that opened it that way would hang the test instead of
         // failing it.
         return folder / "pipe.tif";
       }(),
       ImageError::Kind::fileNotReadable},
      {[&] {
         // The link itself has an ordinary name, but its target is a device that yields zeros
         // without end. The check therefore has to look at what the link leads to.
         fs::create_symlink("/dev/zero", folder / "zero.png");
         return folder / "zero.png";
       }(),
       ImageError::Kind::fileNotReadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    try {
      // A truncated file may pass its header and fail at the first pixels.
      ImageContext().render(readImage(c.path), PixelFormat::rgba8);
      FAIL() << "no error";
    } catch (const ImageError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.path.filename().string()), std::string::npos) << e.what();
    }
  }
}

// A file cut short while being copied keeps its directory and loses pixels.
// libvips reads some of these as rows of black, and not the same way every
// time; every cut of every layout must be refused, naming the file.
TEST(ImageFiles, TiffsCutShortAreRefusedWhateverTheirLayout) {
  // The layouts vary in sample depth, byte order, compression, strip height and samples per pixel,
  // from many short strips to a single strip holding the whole image.
  const struct {
    const char* name;
    testsupport::TiffLayout layout;
  } layouts[] = {
      {"strips.tif", {.width = 300, .height = 200, .rowsPerStrip = 16}},
      {"big-endian-16.tif", {.width = 300, .height = 200, .bits = 16, .rowsPerStrip = 7, .bigEndian = true}},
      {"packbits.tif", {.width = 300, .height = 200, .rowsPerStrip = 16, .packBits = true}},
      {"packbits-16.tif", {.width = 300, .height = 200, .bits = 16, .rowsPerStrip = 32, .packBits = true}},
      {"rgb-one-strip.tif", {.width = 2048, .height = 128, .samples = 3, .rowsPerStrip = 128}},
  };
  for (const auto& [name, layout] : layouts) {
    SCOPED_TRACE(name);
    // 257 spreads 8-bit values over the full 16-bit range: 255 × 257 = 65535.
    const std::uint16_t scale = layout.bits == 16 ? 257 : 1;
    // The remainder is taken before scaling. At x = 150, y = 100 the sum is 2350, which leaves 46
    // after division by 256; a 16-bit file stores 46 × 257 = 11822.
    auto value = [&](int x, int y) { return static_cast<std::uint16_t>((x * 7 + y * 13) % 256 * scale); };
    const auto whole = testsupport::directoryFirstTIFF(layout, value);
    const fs::path path = testsupport::temporaryHome() / name;
    writeFileAtomically(path, whole);
    // The whole file reads as written: the layout is a sound one.
    const ImageRaster raster = readImageRaster(path);
    // A fatal check, since comparing samples makes no sense if the depth is already wrong.
    ASSERT_EQ(raster.bitsPerSample, layout.bits);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{layout.width - 1, 0}, std::pair{150, 100},
                               std::pair{layout.width - 1, layout.height - 1}})
      ASSERT_EQ(raster.sample(x, y, 0), value(x, y)) << x << "," << y;
    // Steps of 2 from 2 to 98 give 49 cut lengths per layout, so cuts fall at many different
    // places within the strips.
    for (int percent = 2; percent <= 98; percent += 2) {
      SCOPED_TRACE(std::to_string(percent) + " %");
      const fs::path cut = testsupport::temporaryHome() / ("cut-" + std::string(name));
      // Multiplying before dividing keeps the integer arithmetic exact to the byte; percent / 100
      // on its own would be 0.
      writeFileAtomically(cut, std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() * percent / 100));
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          // The first attempt takes the raw raster path and the second the colour path. The second
          // also renders, because an error in the pixels may not appear until they are asked for.
          if (attempt == 0) readImageRaster(cut);
          else ImageContext().render(readImage(cut), PixelFormat::rgba8);
          // Unlike FAIL, this does not leave the test, so one run reports each cut that was
          // wrongly accepted.
          ADD_FAILURE() << "read as an image";
        } catch (const ImageError& e) {
          EXPECT_EQ(e.kind(), ImageError::Kind::corrupt) << e.what();
          EXPECT_NE(std::string(e.what()).find("“cut-" + std::string(name) + "” ends early"), std::string::npos)
              << e.what();
        }
      }
    }
  }
}

TEST(ImageFiles, PixelLimitStopsLargeImages) {
  const std::int64_t saved = ImageLimits::maximumPixelCount();
  // The fixture has 3 × 2 = 6 pixels, one more than this limit allows.
  ImageLimits::setMaximumPixelCount(5);
  try {
    readImage(fixture("plain.png"));
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::tooLarge);
  }
  // The limit also applies when only the header is read, so an oversized file is refused before
  // its pixels are wanted.
  EXPECT_THROW(readImageHeader(fixture("plain.png")), ImageError);
  ImageLimits::setMaximumPixelCount(saved);
  EXPECT_NO_THROW(readImage(fixture("plain.png")));

  // A header declaring 100000 × 100000 pixels fails before any decoding.
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0};
  // Appends one 12-byte directory entry in little-endian order: tag, type, a count of 1, then the
  // value. 100000 is 0x000186A0 and is stored as A0 86 01 00.
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0,
                                static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    tiff.insert(tiff.end(), e, e + 12);
  };
  // Exactly four entries must follow, because the directory written above begins with the count 4.
  // TIFF also wants the tags in ascending order.
  entry(256, 4, 100000);
  entry(257, 4, 100000);
  entry(273, 4, 70);
  entry(279, 4, 4);
  tiff.insert(tiff.end(), {0, 0, 0, 0, 1, 2, 3, 4});
  const fs::path huge = testsupport::temporaryHome() / "huge.tif";
  writeFileAtomically(huge, tiff);
  try {
    readImage(huge);
    FAIL() << "no error";
  } catch (const ImageError& e) {
    // Either kind will do: the file breaks the pixel limit and also has far too few bytes for the
    // size it declares.
    EXPECT_TRUE(e.kind() == ImageError::Kind::tooLarge || e.kind() == ImageError::Kind::corrupt) << e.what();
  }
}

// Writes one small ramp in several file types and pixel formats, then reads back the header, the
// profile name and a pixel. Two of the TIFFs are opened with libtiff at the end, which relies on
// the loop having written them.
TEST(ImageFiles, WriterRoundTripsWithTheirHeaders) {
  const fs::path folder = testsupport::temporaryHome();
  const Image ramp = Image::fromBitmap(gray8(4, 2, {0, 64, 128, 255, 255, 128, 64, 0}));
  const ImageContext context(WorkingSpace::sRGB);
  struct Case {
    std::string name;
    ImageFileType type;
    PixelFormat format;
    int bits;
    std::string model;
    // Empty means that no resolution is requested, and the header must then report none instead of
    // a default.
    std::optional<double> dpi;
    std::string profile;
  };
  const std::vector<Case> cases = {
      {"g16.tif", ImageFileType::tiff, PixelFormat::gray16, 16, "Gray", 720, "Generic Gray Gamma 2.2 Profile"},
      {"g8.tif", ImageFileType::tiff, PixelFormat::gray8, 8, "Gray", std::nullopt, "Generic Gray Gamma 2.2 Profile"},
      {"c16.tif", ImageFileType::tiff, PixelFormat::rgba16, 16, "RGB", 300, "sRGB IEC61966-2.1"},
      {"g8.png", ImageFileType::png, PixelFormat::gray8, 8, "Gray", 360, "Generic Gray Gamma 2.2 Profile"},
      {"c16.png", ImageFileType::png, PixelFormat::rgba16, 16, "RGB", std::nullopt, "sRGB IEC61966-2.1"},
      {"c.jpg", ImageFileType::jpeg, PixelFormat::rgba8, 8, "RGB", 240, "sRGB IEC61966-2.1"},
      {"g.jpg", ImageFileType::jpeg, PixelFormat::gray8, 8, "Gray", std::nullopt, "Generic Gray Gamma 2.2 Profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / c.name;
    ImageWriteOptions options;
    options.type = c.type;
    options.dpi = c.dpi;
    writeImageFile(context, ramp, c.format, path, options);
    const ImageHeader h = readImageHeader(path);
    EXPECT_EQ(h.pixelWidth, 4);
    EXPECT_EQ(h.pixelHeight, 2);
    EXPECT_EQ(h.bitsPerComponent, c.bits);
    EXPECT_EQ(h.colorModel, c.model);
    EXPECT_EQ(h.profileName.value_or(""), c.profile);
    EXPECT_EQ(readImage(path).sourceColorSpaceName().value_or(""), c.profile);
    if (c.dpi) {
      ASSERT_TRUE(h.dpiX.has_value());
      // PNG stores density in whole pixels per metre, so dpi cannot come back exactly: 360 dpi is
      // 14173.2 per metre, stored as 14173, which reads as about 359.994.
      EXPECT_NEAR(*h.dpiX, *c.dpi, 0.5);
    } else {
      EXPECT_FALSE(h.dpiX.has_value()) << h.dpiX.value_or(-1);
    }
    // The values come back (through the gray profile for gray files).
    const RGBA dark = context.areaAverage(readImage(path), {1, 1, 1, 1});
    // The rectangle counts from the bottom, so y = 1 is the upper row, where x = 1 holds 64. The
    // lower row holds 128 at that place, so an image written upside down would fail. JPEG gets a
    // wider margin for its lossy coding.
    EXPECT_NEAR(dark.red * 255, 64, c.type == ImageFileType::jpeg ? 6 : 1.5);
  }
  const TiffFields gray = tiffFields(folder / "g16.tif");
  EXPECT_EQ(gray.photometric, PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(gray.samples, 1);
  EXPECT_EQ(gray.unit, RESUNIT_INCH);
  EXPECT_NEAR(gray.xres, 720, 1e-3);
  EXPECT_EQ(gray.profileSize, grayGamma22ProfileData().size());
  const TiffFields color = tiffFields(folder / "c16.tif");
  EXPECT_EQ(color.photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(color.samples, 4);
  // Associated alpha means the colours are already multiplied by it, as in the premultiplied
  // bitmaps the context renders. The other marking would make readers multiply a second time.
  EXPECT_EQ(color.extra, EXTRASAMPLE_ASSOCALPHA);
}

// Cancels a write part of the way and expects the previous file to be intact with no temporary
// beside it. The rest checks which error is reported when the target folder is missing.
TEST(ImageFiles, FailedWritesLeaveTheOldFile) {
  const fs::path folder = testsupport::temporaryHome();
  const fs::path path = folder / "keep.tif";
  writeFileAtomically(path, std::string_view("old contents"));
  const Image image = Image::fromBitmap(gray8(2, 600, std::vector<std::uint8_t>(1200, 5)));
  RenderOptions options;
  // 600 rows in strips of 100 make six strips, so there is work left when the cancellation comes.
  options.rowsPerStrip = 100;
  int strips = 0;
  // Answers false twice and true from the third call on, so the write gets started before it is
  // stopped.
  options.isCancelled = [&] { return ++strips > 2; };
  EXPECT_THROW(writeImageFile(ImageContext(), image, PixelFormat::gray8, path, {}, options), ImageError);
  EXPECT_EQ(readFileText(path), "old contents");
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".keep.tif."), std::string::npos) << "temporary left behind";
  // A folder that does not exist.
  try {
    // Two things are wrong here, an empty bitmap and a missing folder. The empty bitmap is the one
    // that must be reported.
    writeImageFile(Bitmap{}, folder / "nowhere" / "x.png", {});
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::emptyImage);
  }
  // With a valid pixel in place, the missing folder is the remaining cause and gives writeFailed.
  Bitmap one = gray8(1, 1, {1});
  try {
    ImageWriteOptions png;
    png.type = ImageFileType::png;
    writeImageFile(one, folder / "nowhere" / "x.png", png);
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::writeFailed);
  }
}

TEST(ImageFiles, JpegInMemoryAndRawRasters) {
  Bitmap white = gray8(3, 3, std::vector<std::uint8_t>(9, 255));
  ImageWriteOptions jpeg;
  jpeg.type = ImageFileType::jpeg;
  jpeg.jpegQuality = 0.8;
  const std::vector<std::uint8_t> data = encodeImage(white, jpeg);
  ASSERT_GT(data.size(), 100u);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xD8);

  // Rasters keep the stored values: 16-bit gray and 8-bit RGB.
  const fs::path folder = testsupport::temporaryHome();
  Bitmap g16;
  g16.width = 2;
  g16.height = 1;
  g16.format = PixelFormat::gray16;
  // Without a colour space the writer embeds no profile, which is why profileName is expected to
  // be empty below.
  g16.colorSpace = BitmapColorSpace::none;
  // Each sample has its low byte first: 34 12 is 0x1234 and FF FF is 65535. Unequal bytes in the
  // first sample make a swapped order visible.
  g16.data = {0x34, 0x12, 0xFF, 0xFF};
  writeImageFile(g16, folder / "g16.tif", {});
  const ImageRaster r16 = readImageRaster(folder / "g16.tif");
  EXPECT_EQ(r16.bitsPerSample, 16);
  EXPECT_EQ(r16.channels, 1);
  EXPECT_EQ(r16.sample(0, 0, 0), 0x1234u);
  EXPECT_EQ(r16.sample(1, 0, 0), 65535u);
  EXPECT_FALSE(r16.profileName.has_value());
  const ImageRaster rgb = readImageRaster(fixture("plain.png"));
  EXPECT_EQ(rgb.channels, 4);
  EXPECT_EQ(rgb.bitsPerSample, 8);
  EXPECT_EQ(rgb.colorComponents, 3);
  // Raster rows count from the top, so (2, 1) is the last pixel of the second stored row: red 60,
  // and green half of that.
  EXPECT_EQ(rgb.sample(2, 1, 0), 60u);
  EXPECT_EQ(rgb.sample(2, 1, 1), 30u);
  EXPECT_EQ(rgb.sample(2, 1, 3), 0u);
}

namespace {

// A 2 × 1 TIFF written with libtiff: `samples` per pixel of `bits`.
fs::path rawTiff(const std::string& name, std::uint16_t photometric, std::uint16_t samples, std::uint16_t bits,
                 std::uint16_t sampleFormat, const std::vector<std::uint8_t>& bytes) {
  // Sets the tags directly, which allows sample layouts that the platform writer is not asked for
  // here. `bytes` must cover one row of two pixels: 2 × 4 × 1 = 8 bytes for 8-bit CMYK, 2 × 1 × 2
  // = 4 for 16-bit gray.
  const fs::path path = testsupport::temporaryHome() / name;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  // TIFFSetField takes variable arguments and reads this one as 32 bits unsigned, hence the u
  // suffix.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, sampleFormat);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFWriteScanline(t, const_cast<std::uint8_t*>(bytes.data()), 0, 0);
  TIFFClose(t);
  return path;
}

}  // namespace

TEST(ImageFiles, ColourModelsConvertOrFailClearly) {
  // CMYK is converted to RGB: no ink is white, full K is near black.
  const fs::path cmyk = rawTiff("cmyk.tif", PHOTOMETRIC_SEPARATED, 4, 8, SAMPLEFORMAT_UINT, {0, 0, 0, 0, 0, 0, 0, 255});
  EXPECT_EQ(readImageHeader(cmyk).colorModel, "CMYK");
  const ImageContext context(WorkingSpace::sRGB);
  const RGBA paper = context.areaAverage(readImage(cmyk), {0, 0, 1, 1});
  const RGBA black = context.areaAverage(readImage(cmyk), {1, 0, 1, 1});
  EXPECT_GT(paper.red, 0.9);
  EXPECT_LT(black.green, 0.35);
  // The raster reader refuses the very file that readImage converts.
  EXPECT_THROW(readImageRaster(cmyk), ImageError);

  // Signed samples have no meaning as colours here.
  const fs::path signedTiff = rawTiff("signed.tif", PHOTOMETRIC_MINISBLACK, 1, 16, SAMPLEFORMAT_INT, {0, 0x80, 0xFF, 0x7F});
  try {
    // Reading and rendering share the try block, so the error may come from either step. The
    // samples are the two extremes of signed 16 bits, -32768 and 32767.
    context.render(readImage(signedTiff), PixelFormat::rgba8);
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::unsupportedColorModel) << e.what();
  }
}

TEST(ImageFiles, EmbeddedProfilesAreConvertedToSRGB) {
  // An RGB profile with sRGB primaries and a straight (gamma 1) curve.
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // All three entries point to the same curve, so it is freed once below and not once per channel.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size needed; the second call fills the vector
  // allocated from it.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);

  Bitmap half;
  half.width = 1;
  half.height = 1;
  half.format = PixelFormat::rgb8;
  half.data = {128, 128, 128};
  ImageWriteOptions options;
  options.iccProfile = bytes;
  const fs::path path = testsupport::temporaryHome() / "linear.tif";
  writeImageFile(half, path, options);
  // 128/255 is 0.502 of full light. The sRGB curve turns that into 1.055 × 0.502^(1/2.4) - 0.055 =
  // 0.737, which is 188 of 255.
  const ImageContext context(WorkingSpace::sRGB);
  // Half the light, shown in sRGB: about 188 of 255, not 128.
  EXPECT_NEAR(context.areaAverage(readImage(path), {0, 0, 1, 1}).red * 255, 188, 2);
  // Device values stay as stored.
  ImageReadOptions device;
  device.colorManaged = false;
  EXPECT_NEAR(context.areaAverage(readImage(path, device), {0, 0, 1, 1}).red * 255, 128, 0.01);
  // Without colour management the embedded profile is not reported as the image's source space
  // either, although the file still carries it.
  EXPECT_FALSE(readImage(path, device).sourceColorSpaceName().has_value());
}

TEST(ImageFiles, AMultiInkChartShowsEveryInkAndOnlyMarkedAlphaIsTransparency) {
  // The shipped ink separation target: ten inks, one strip each. Every ink at
  // full strength shows dark; where no ink is laid the paper shows white.
  const fs::path chart = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Ink Separation Target.tif";
  // The patches are located from the stored samples through libtiff, so the expected positions do
  // not depend on the reader being tested.
  TIFF* t = TIFFOpen(chart.c_str(), "r");
  ASSERT_TRUE(t);
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 0, bits = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  ASSERT_EQ(samples, 10);
  ASSERT_EQ(bits, 16);
  // One pixel in the middle of each ink's full-strength patch, and one of a
  // patch without ink, found from the stored samples (rows from the top; the
  // image's rectangles count from the bottom).
  std::vector<std::vector<std::pair<int, int>>> full(samples);
  std::vector<std::pair<int, int>> bare;
  // The scanline size is in bytes, and halving it gives 16-bit samples. This relies on the depth
  // check above.
  std::vector<std::uint16_t> row(TIFFScanlineSize(t) / 2);
  for (std::uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Samples are interleaved, so the ten values of pixel x start at x × 10.
      const std::uint16_t* s = &row[x * samples];
      int inked = -1, count = 0;
      for (int c = 0; c < samples; ++c)
        if (s[c] != 0) inked = c, ++count;
      // Flips the row for areaAverage: with a height of 100, stored row 0 becomes 99.
      const int up = int(height - 1 - y);
      if (count == 1 && s[inked] == 65535) full[static_cast<std::size_t>(inked)].push_back({int(x), up});
      // Bare pixels count only inside the middle four fifths of each side, which keeps the chart's
      // outer margin from standing in for a patch without ink.
      if (count == 0 && y > height / 10 && y < height * 9 / 10 && x > width / 10 && x < width * 9 / 10)
        bare.push_back({int(x), up});
    }
  }
  TIFFClose(t);
  // Ten samples are more than CMYK needs, but extra samples must not be taken for alpha unless the
  // file marks them so.
  EXPECT_FALSE(readImageHeader(chart).hasAlpha);
  const ImageContext context(WorkingSpace::sRGB);
  for (const bool managed : {true, false}) {
    const Image image = readImage(chart, {.applyOrientation = false, .colorManaged = managed});
    for (std::size_t c = 0; c < full.size(); ++c) {
      // Fatal, because the next line indexes into the list.
      ASSERT_FALSE(full[c].empty()) << "ink " << c;
      const auto [x, y] = full[c][full[c].size() / 2];
      const RGBA shown = context.areaAverage(image, {double(x), double(y), 1, 1});
      EXPECT_GT(shown.alpha, 0.99) << "ink " << c;
      // The darkest channel is tested because a single ink may absorb only part of the spectrum; a
      // yellow, for instance, mainly lowers blue.
      EXPECT_LT(std::min({shown.red, shown.green, shown.blue}), 0.35) << "ink " << c;
    }
    ASSERT_FALSE(bare.empty());
    const auto [x, y] = bare[bare.size() / 2];
    const RGBA paper = context.areaAverage(image, {double(x), double(y), 1, 1});
    // For paper the test is the stricter way round: if the lowest channel is above 0.9, all three
    // are.
    EXPECT_GT(std::min({paper.red, paper.green, paper.blue}), 0.9);
    EXPECT_GT(paper.alpha, 0.99);
  }

  // A fifth sample the file marks as alpha is transparency: clear at 0.
  const fs::path marked = testsupport::temporaryHome() / "cmyk-alpha.tif";
  TIFF* w = TIFFOpen(marked.c_str(), "w");
  TIFFSetField(w, TIFFTAG_IMAGEWIDTH, 2u);
  TIFFSetField(w, TIFFTAG_IMAGELENGTH, 1u);
  TIFFSetField(w, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(w, TIFFTAG_SAMPLESPERPIXEL, 5);
  TIFFSetField(w, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(w, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
  TIFFSetField(w, TIFFTAG_EXTRASAMPLES, 1, alpha);
  // Five bytes per pixel: C, M, Y, K, alpha. Both pixels have full black ink and differ in alpha
  // alone, 255 and then 0, so any difference in the result comes from the alpha sample.
  std::uint8_t pixels[] = {0, 0, 0, 255, 255, 0, 0, 0, 255, 0};
  TIFFWriteScanline(w, pixels, 0, 0);
  TIFFClose(w);
  EXPECT_TRUE(readImageHeader(marked).hasAlpha);
  const Image withAlpha = readImage(marked);
  const RGBA opaque = context.areaAverage(withAlpha, {0, 0, 1, 1});
  EXPECT_GT(opaque.alpha, 0.99);
  EXPECT_LT(opaque.green, 0.35);
  EXPECT_LT(context.areaAverage(withAlpha, {1, 0, 1, 1}).alpha, 0.01);
}
