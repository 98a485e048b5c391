/*
 * Checks how a picture becomes a negative: converted to gray, optionally mirrored, inverted, then
 * passed through a tone curve given in percent. Curves are either written out in the tests or read
 * from .cube text, whose 0 to 1 values are scaled to percent on the way in. Results are rendered
 * to 8-bit sRGB and compared with hand-worked levels or with ffmpeg's output for the same table.
 * The last test covers the preview, which shrinks large images and hands smaller ones back
 * untouched.
 */
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/PreviewImage.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using app::DigitalNegativeRenderer;
using platform::Bitmap;
using platform::Image;
using platform::PixelFormat;

// A w × 1 gray ramp, 0 … 255 left to right, as an sRGB image.
Image grayRamp(int w) {
  Bitmap b;
  b.width = w;
  b.height = 1;
  b.format = PixelFormat::rgb8;
  for (int x = 0; x < w; ++x) {
    // A single pixel would divide 0 by 0, so width 1 is answered with black. For width 3 the
    // levels are 0, 128 and 255, as 127.5 rounds up.
    const auto v = static_cast<std::uint8_t>(w == 1 ? 0 : std::lround(255.0 * x / (w - 1)));
    b.data.insert(b.data.end(), {v, v, v});
  }
  return Image::fromBitmap(b);
}

Bitmap renderRGBA8(const Image& image) {
  return platform::ImageContext(platform::WorkingSpace::sRGB).render(image, PixelFormat::rgba8);
}

TEST(DigitalNegativeRenderer, StripIsAsWideAsTheCurveAndClampsValues) {
  const DigitalNegativeRenderer renderer;
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
    // The strip holds one pixel per curve entry and is one row high, so entry i can be found at
    // column i.
    const auto strip = renderer.makeCurveGradient(std::vector<double>(n, 50));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->extent().width, static_cast<double>(n));
    EXPECT_EQ(strip->extent().height, 1);
  }
  // No entries means no strip, so callers must test the result before using it.
  EXPECT_FALSE(renderer.makeCurveGradient({}));
  // Percentages outside 0 to 100 are held at the ends, and a NaN entry becomes black instead of an
  // undefined level.
  const Bitmap clamped = renderRGBA8(*renderer.makeCurveGradient({-20, 150, NAN}));
  EXPECT_EQ(clamped.component(0, 0, 0), 0u);
  EXPECT_EQ(clamped.component(1, 0, 0), 255u);
  EXPECT_EQ(clamped.component(2, 0, 0), 0u);
}

TEST(DigitalNegativeRenderer, RenderIsGrayMirroredInvertedThenCurved) {
  const DigitalNegativeRenderer renderer;
  // A red-to-white strip 3 pixels wide: luminance 0.2126·red … 1.
  Bitmap b;
  b.width = 3;
  b.height = 1;
  b.format = PixelFormat::rgb8;
  // The three pixels are red, black and white, in that order. No two share a luminance, so a wrong
  // mirror or a missing inversion shows up.
  b.data = {255, 0, 0, 0, 0, 0, 255, 255, 255};
  const Image source = Image::fromBitmap(b);

  const Bitmap plain = renderRGBA8(renderer.render(source, false, std::nullopt));
  const Bitmap mirrored = renderRGBA8(renderer.render(source, true, std::nullopt));
  ASSERT_EQ(mirrored.width, 3);
  // Inverted gray: black → white, white → black, and red → its luminance
  // 0.2126 as an sRGB gray, in Gray Gamma 2.2 (same light), inverted.
  const double light = std::pow((0.2126 + 0.055) / 1.055, 2.4);
  // The gray 0.2126 is decoded from sRGB to a light of about 0.037, encoded at gamma 2.2 to about
  // 0.224, and inverted to 0.776, which is level 198.
  EXPECT_NEAR(plain.component(0, 0, 0), std::lround(255 * (1 - std::pow(light, 1 / 2.2))), 1);
  EXPECT_EQ(plain.component(0, 0, 0), plain.component(0, 0, 1));
  EXPECT_EQ(plain.component(1, 0, 0), 255u);
  EXPECT_EQ(plain.component(2, 0, 0), 0u);
  // Mirroring may only move pixels, so column 0 of one must equal column 2 of the other exactly.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(mirrored.component(x, 0, 0), plain.component(2 - x, 0, 0));

  // A one-entry curve maps every level to that level; an empty one is a straight negative.
  const Bitmap flat = renderRGBA8(renderer.render(source, false, std::vector<double>{40}));
  // 40 percent of 255 is 102, whatever level went in.
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(flat.component(x, 0, 0), 102, 1);
  const Bitmap empty = renderRGBA8(renderer.render(source, false, std::vector<double>{}));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(empty.component(x, 0, 0), plain.component(x, 0, 0));
}

TEST(DigitalNegativeRenderer, CurveEntryZeroAnswersBlackWithoutResampling) {
  const DigitalNegativeRenderer renderer;
  // Three entries: black → 10 %, mid → 90 %, white → 30 %.
  const Bitmap out = renderRGBA8(renderer.applyCurve({10, 90, 30}, grayRamp(3)));
  // 10, 90 and 30 percent are levels 25.5, 229.5 and 76.5. The middle pixel is 128, slightly past
  // the centre of the table, so it may lean a little towards the last entry and gets a wider
  // tolerance.
  EXPECT_NEAR(out.component(0, 0, 0), 26, 1);
  EXPECT_NEAR(out.component(1, 0, 0), 229, 2);
  EXPECT_NEAR(out.component(2, 0, 0), 77, 1);
}

TEST(DigitalNegativeRenderer, MatchesFfmpegLut1dOnA256StepRamp) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const auto home = testsupport::temporaryHome();
  std::vector<double> curve;
  std::ostringstream cube;
  cube << "LUT_1D_SIZE 256\n";
  for (int i = 0; i < 256; ++i) {
    const double v = std::pow(i / 255.0, 1.8);
    curve.push_back(v * 100);
    // Six decimals are far finer than one 8-bit step, so printing the table does not affect the
    // comparison.
    cube << platform::formatC("%.6f %.6f %.6f\n", v, v, v);
  }
  std::ofstream(home / "curve.cube") << cube.str();
  Bitmap ramp;
  ramp.width = 256;
  ramp.height = 1;
  ramp.format = PixelFormat::gray8;
  // ffmpeg maps bare gray levels, so the ramp carries no colour space; a conversion on the way in
  // would shift the levels before the curve sees them.
  ramp.colorSpace = platform::BitmapColorSpace::none;
  for (int i = 0; i < 256; ++i) ramp.data.push_back(static_cast<std::uint8_t>(i));
  {
    // The inner block closes the file before ffmpeg runs; without it the bytes might still sit in
    // the stream's buffer.
    std::ofstream pgm(home / "ramp.pgm", std::ios::binary);
    pgm << "P5\n256 1\n255\n";
    pgm.write(reinterpret_cast<const char*>(ramp.data.data()), 256);
  }
  const std::string command = "cd '" + home.string() +
                              "' && ffmpeg -loglevel error -y -i ramp.pgm -vf lut1d=file=curve.cube -pix_fmt gray "
                              "-f rawvideo out.raw";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream raw(home / "out.raw", std::ios::binary);
  std::vector<char> expected((std::istreambuf_iterator<char>(raw)), {});
  // Raw gray output has no header, so 256 pixels must be exactly 256 bytes.
  ASSERT_EQ(expected.size(), 256u);
  // The table is parsed from the same text ffmpeg was given, so the test covers the reader as well
  // as the curve.
  const auto read = DigitalNegativeRenderer::readCubeLUT(cube.str());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 256u);
  const Bitmap ours = renderRGBA8(DigitalNegativeRenderer().applyCurve(*read, Image::fromBitmap(ramp)));
  // The expected bytes are stored as char, which may be signed, so they are widened through
  // unsigned char; otherwise level 200 could read as -56.
  for (int i = 0; i < 256; ++i)
    EXPECT_NEAR(static_cast<int>(ours.component(i, 0, 0)), static_cast<unsigned char>(expected[static_cast<std::size_t>(i)]), 1)
        << "level " << i;
}

struct CubeCase {
  const char* name;
  std::string text;
  // Values are in percent, and no value means the text must be refused.
  std::optional<std::vector<double>> expected;
};

TEST(DigitalNegativeRenderer, ReadsTheFirstColumnOfCubeTables) {
  // Six values for a declared size of 4, so the last two have to be dropped.
  const std::string four = "0\n0.25\n0.5\n0.75\n1\n1\n";
  // Lines that do not start with a plain finite number are skipped and do not count: in the
  // decimal comma case "0,5" and "word" fall away, leaving 0.1 and 0.2. A number that does parse
  // but lies outside 0 to 1 refuses the whole table, provided it falls within the declared size. A
  // table also needs at least two values, and as many as it declares.
  const std::vector<CubeCase> cases = {
      {"no size line", "0.1\n0.2\n", std::nullopt},
      {"size 0", "LUT_1D_SIZE 0\n0.1\n", std::nullopt},
      {"size -4", "LUT_1D_SIZE -4\n0.1\n", std::nullopt},
      {"size 256.0 is no integer", "LUT_1D_SIZE 256.0\n0.1\n", std::nullopt},
      {"overflowing size keeps the earlier one", "LUT_1D_SIZE 2\nLUT_1D_SIZE 99999999999999999999\n0.1\n0.2\n0.3\n",
       std::vector<double>{10, 20}},
      {"huge size reserves nothing", "LUT_1D_SIZE 9223372036854775807\n0.5\n", std::nullopt},
      {"lower-case keyword", "lut_1d_size 2\n0\n1\n", std::vector<double>{0, 100}},
      {"size trims", "LUT_1D_SIZE 4\n" + four, std::vector<double>{0, 25, 50, 75}},
      // A table cut short, or of one value, is no curve.
      {"fewer than declared", "LUT_1D_SIZE 4\n0.1\n0.2\n", std::nullopt},
      {"one row of 17", "LUT_1D_SIZE 17\n0 0 0\n", std::nullopt},
      {"one row of 100000000", "LUT_1D_SIZE 100000000\n0 0 0\n", std::nullopt},
      {"one value as declared", "LUT_1D_SIZE 1\n0.5\n", std::nullopt},
      {"one value declared, more held", "LUT_1D_SIZE 1\n0.5\n0.6\n", std::nullopt},
      {"first column only", "LUT_1D_SIZE 2\n0.25 0.30 0.35\n0.4 0 0\n", std::vector<double>{25, 40}},
      {"decimal comma, word, exponent", "LUT_1D_SIZE 2\n0,5\nword\n1e-1\n0.2\n", std::vector<double>{10, 20}},
      {"non-finite and hex are no numbers", "LUT_1D_SIZE 2\ninf\nnan\n1e999\n0x1p-1\n0.5\n0.6\n",
       std::vector<double>{50, 60}},
      {"comments, TITLE and DOMAIN change nothing",
       "# c\nTITLE \"t\"\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\nLUT_1D_SIZE 2\nLUT_1D_INPUT_RANGE 0 2\n0.2\n# x\n0.4\n",
       std::vector<double>{20, 40}},
      {"trailing comment", "LUT_1D_SIZE 2\n0.3 # note\n0.4\n", std::vector<double>{30, 40}},
      {"1e307 is outside the table, not infinity", "LUT_1D_SIZE 2\n0.5\n1e307\n", std::nullopt},
      {"above 1", "LUT_1D_SIZE 2\n0.5\n1.25\n", std::nullopt},
      {"below 0", "LUT_1D_SIZE 2\n-0.01\n0.5\n", std::nullopt},
      {"the ends of the range", "LUT_1D_SIZE 2\n0\n1e0\n", std::vector<double>{0, 100}},
      {"a value past the declared size is dropped unread", "LUT_1D_SIZE 2\n0.5\n0.6\n7\n",
       std::vector<double>{50, 60}},
      {"CR LF", "LUT_1D_SIZE 2\r\n0.1 0.1 0.1\r\n0.9 0.9 0.9\r\n", std::vector<double>{10, 90}},
      {"tabs, unicode spaces and separators", "\tLUT_1D_SIZE\t2\xE2\x80\xA8\xC2\xA0 0.1\xE3\x80\x80\n0.2",
       std::vector<double>{10, 20}},
  };
  for (const auto& c : cases) {
    const auto read = DigitalNegativeRenderer::readCubeLUT(c.text);
    // Stops on a mismatch, so the lines below can read both optionals once one of them is known to
    // hold a value.
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name;
    if (!read) continue;
    ASSERT_EQ(read->size(), c.expected->size()) << c.name;
    for (std::size_t i = 0; i < read->size(); ++i) EXPECT_NEAR((*read)[i], (*c.expected)[i], 1e-9) << c.name;
  }
}

TEST(DigitalNegativeRenderer, ReadsThreeDimensionalFixtureAlongRed) {
  std::ifstream in(testsupport::fixturesDir() / "negatives/lut3d-17.cube", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto read = DigitalNegativeRenderer::readCubeLUT(text);
  ASSERT_TRUE(read);
  // A 3D table of size 17 has 17³ rows with red changing fastest, so the first 17 rows run along
  // red while green and blue stay at 0.
  ASSERT_EQ(read->size(), 17u);
  // The fixture squares its input: entry 8 is (8 / 16)² = 25 percent.
  for (std::size_t i = 0; i < 17; ++i) EXPECT_NEAR((*read)[i], std::pow(i / 16.0, 2.0) * 100, 1e-4);
}

TEST(PreviewImage, ScalesTheLongerSideTo1600) {
  Bitmap b;
  b.width = 4;
  b.height = 2;
  b.format = PixelFormat::rgb8;
  b.data.assign(24, 128);
  const Image small = Image::fromBitmap(b);
  // Equal nodes mean the very same image came back, so small pictures are neither enlarged nor
  // wrapped in another step.
  EXPECT_EQ(app::previewImage(small).node(), small.node());
  const Image tall = Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 4000, 6000});
  const Image preview = app::previewImage(tall);
  // The scale is 1600 / 6000, which takes the width of 4000 to 1066.7. Whole-pixel rounding is why
  // both sides allow 1.
  EXPECT_NEAR(preview.extent().height, 1600, 1);
  EXPECT_NEAR(preview.extent().width, 1067, 1);
  const Image exact = Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 1600, 1600});
  // A side of exactly 1600 already fits, so the limit itself causes no scaling.
  EXPECT_EQ(app::previewImage(exact).node(), exact.node());
}

}  // namespace
