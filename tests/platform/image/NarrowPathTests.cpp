// Opaque one- and three-band sources take the narrow path (their samples as
// stored, tables for point operations, the library's own resampling); the
// same pixels with an alpha channel take the four-band float path. Both must
// give the same renders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/image/Levels.hpp"
#include "platform/image/RenderCancellation.hpp"
#include "tests/support/TemporaryHome.hpp"

using namespace platform;

namespace {

// A photo-like 16-bit picture, as RGB (narrow) and as RGBA with opaque alpha
// (the float path).
Bitmap picture(int width, int height, bool withAlpha, bool eightBit = false) {
  Bitmap b;
  b.width = width;
  b.height = height;
  const int channels = withAlpha ? 4 : 3;
  b.format = eightBit ? (withAlpha ? PixelFormat::rgba8 : PixelFormat::rgb8)
                      : (withAlpha ? PixelFormat::rgba16 : PixelFormat::rgb16);
  // Alpha is 1 throughout, so straight and premultiplied colour would be the same numbers.
  b.premultiplied = false;
  const int bytes = eightBit ? 1 : 2;
  b.data.resize(static_cast<std::size_t>(width) * height * channels * bytes);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Red rises from left to right and green from the first row to the last, both from 0 to 1,
      // so width and height must be at least 2. Blue jumps between neighbours, which gives
      // resampling fine detail to work on: in the first row x = 1 gives 7/28 = 0.25 and x = 5
      // gives 6/28.
      const double v[4] = {double(x) / (width - 1), double(y) / (height - 1), ((x * 7 + y * 3) % 29) / 28.0, 1.0};
      for (int c = 0; c < channels; ++c) {
        // This index counts samples, not bytes, so the 16-bit branch doubles it.
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * channels + c;
        if (eightBit) {
          b.data[at] = static_cast<std::uint8_t>(std::lround(v[c] * 255));
        } else {
          const auto s = static_cast<std::uint16_t>(std::lround(v[c] * 65535));
          std::memcpy(&b.data[at * 2], &s, 2);
        }
      }
    }
  return b;
}

// Builds one gray picture either as a single 16-bit band or as RGBA with the gray repeated in
// three channels and opaque alpha, so that a test can send equal pixels down both paths. The
// samples are written in one run, with no padding between rows.
Bitmap grayPicture(int width, int height, bool withAlpha) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = withAlpha ? PixelFormat::rgba16 : PixelFormat::gray16;
  b.premultiplied = false;
  const int channels = withAlpha ? 4 : 1;
  b.data.resize(static_cast<std::size_t>(width) * height * channels * 2);
  auto* p = reinterpret_cast<std::uint16_t*>(b.data.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The remainder makes the gray wrap around: in the first row x = 67 gives 65459 and x = 68
      // gives 900. Such jumps spread the samples over the 16-bit range.
      const auto v = static_cast<std::uint16_t>(((x * 977 + y * 131) % 65536));
      for (int c = 0; c < channels; ++c) *p++ = c == 3 ? 65535 : v;
    }
  return b;
}

// Makes a one-row gray strip for colorMap, rising from 0 to 65535 along a power of 1.3, so halfway
// along it holds about 0.406 of full scale. It needs at least two entries, since the position is
// divided by entries - 1.
Image curve(int entries) {
  Bitmap strip;
  strip.width = entries;
  strip.height = 1;
  strip.format = PixelFormat::gray16;
  strip.data.resize(static_cast<std::size_t>(entries) * 2);
  auto* c = reinterpret_cast<std::uint16_t*>(strip.data.data());
  for (int i = 0; i < entries; ++i) c[i] = static_cast<std::uint16_t>(std::pow(i / (entries - 1.0), 1.3) * 65535);
  return Image::fromBitmap(strip);
}

// A 33-point cube with a curve of its own per channel, as tonal edits make.
std::vector<float> separableCube() {
  std::vector<float> cube;
  const auto at = [](int i) { return i / 32.0f; };
  // Red varies fastest and blue slowest, so the entry for r, g, b is number (b * 33 + g) * 33 + r.
  // Each output channel depends on its own input alone, which is what lets one table per channel
  // stand in for the whole cube.
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r)
        cube.insert(cube.end(), {std::pow(at(r), 0.8f), 0.05f + 0.9f * at(g), at(b) * at(b) * (3 - 2 * at(b)), 1.0f});
  return cube;
}

// Compares two bitmaps sample by sample and returns the largest gap in the format's own steps, out
// of 255 or 65535. Both must have been rendered to the same format, because the channel count is
// taken from the first one alone.
int largestDifference(const Bitmap& a, const Bitmap& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.data.size(), b.data.size());
  // The expectations above record a mismatch but do not stop the function. Returning here keeps
  // the loops from reading past the smaller bitmap, and 1,048,576 is above any possible sample
  // difference, so the caller's tolerance check fails as well.
  if (a.width != b.width || a.height != b.height || a.data.size() != b.data.size()) return 1 << 20;
  int worst = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < channelCount(a.format); ++c)
        worst = std::max(worst, std::abs(static_cast<int>(a.component(x, y, c)) - static_cast<int>(b.component(x, y, c))));
  return worst;
}

}  // namespace

// Each recipe is applied to the three-band picture and to its four-band twin, and the two renders
// are compared in both working spaces. A new operation that has a path of its own for opaque
// sources can be covered by adding a recipe to the list.
TEST(NarrowPath, RendersMatchTheFloatPath) {
  const std::array<double, 4> luminance{0.2126, 0.7152, 0.0722, 0};
  struct Case {
    std::string name;
    std::function<Image(const Image&)> recipe;
    bool gray;  // renders to gray formats too
  };
  const std::vector<Case> cases{
      {"source", [](const Image& i) { return i; }, false},
      {"negative chain",
       [&](const Image& i) {
         // The luminance weights add up to 1 and fill all three rows of the matrix, so red, green
         // and blue come out equal and a neutral pixel keeps its value. From there on the chain
         // carries one gray level per pixel.
         return i.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1}).colorInvert().colorMap(curve(4096));
       },
       true},
      {"reduced, moved, on white, matrix, invert, map",
       [&](const Image& i) {
         // The picture shrinks to 111 by 74 and lands at x 5 to 116 and y 9 to 83. The 120 by 90
         // crop therefore shows white margins on all sides, and the blend with the sheet is tested
         // at the picture's edges too.
         const Image fitted = i.lanczosScaled(0.37).transformed(AffineTransform::translation(5, 9));
         return fitted.composited(Image::constant({1, 1, 1, 1}))
             .cropped({0, 0, 120, 90})
             .colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1})
             .colorInvert()
             .colorMap(curve(65536));
       },
       true},
      {"covering its white sheet, matrix, invert, map",
       [&](const Image& i) {
         // Here the picture covers the 300 by 200 crop exactly, so none of the white sheet shows.
         return i.composited(Image::constant({1, 1, 1, 1}))
             .cropped({0, 0, 300, 200})
             .colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1})
             .colorInvert()
             .colorMap(curve(65536));
       },
       true},
      {"enlarged on gray", [](const Image& i) {
         // Enlarged to 780 by 520 and moved by 3 and 4, the picture leaves a thin band of gray at
         // the left and bottom of the crop and runs past its other two sides.
         return i.lanczosScaled(2.6).transformed(AffineTransform::translation(3, 4))
             .composited(Image::constant({0.5, 0.5, 0.5, 1}))
             .cropped({0, 0, 400, 300});
       }, false},
      {"large reduction", [](const Image& i) { return i.lanczosScaled(0.09, 1.1); }, false},
      {"per-channel colour cube", [](const Image& i) { return i.colorCube(33, separableCube()); }, true},
      {"reduced, colour cube, then toned",
       [&](const Image& i) {
         // The cube and the map come after the resampling, so they work on blended values rather
         // than on the samples as stored.
         return i.lanczosScaled(0.5)
             .colorCube(33, separableCube())
             .colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1})
             .colorMap(curve(256));
       },
       true},
      {"quarter turn and crop", [](const Image& i) { return i.oriented(6).cropped({10, 10, 60, 70}); }, false},
      {"perspective correction inside the picture",
       [](const Image& i) { return i.perspectiveCorrected({20, 180}, {270, 170}, {285, 15}, {10, 30}); }, false},
      {"perspective correction, then reduced",
       [](const Image& i) { return i.perspectiveCorrected({20, 180}, {270, 170}, {285, 15}, {10, 30}).lanczosScaled(0.3); },
       false},
      {"turned by a small angle, cropped inside",
       [](const Image& i) {
         // The crop lies wholly inside the turned picture: its far corner at 190, 130 comes from
         // about 196, 120 in the source. The result stays opaque, with no slanted edge in view.
         return i.transformed(AffineTransform::rotation(0.05)).cropped({40, 40, 150, 90});
       },
       false},
  };
  // Each format has its own tolerance, in its own steps. One 8-bit step equals 257 16-bit steps,
  // so 40 at 16 bits is much the stricter check.
  const std::vector<std::pair<PixelFormat, int>> formats{
      {PixelFormat::rgba8, 1}, {PixelFormat::rgba16, 40}, {PixelFormat::gray8, 1}, {PixelFormat::gray16, 40}};
  const Image narrow = Image::fromBitmap(picture(300, 200, false));
  const Image wide = Image::fromBitmap(picture(300, 200, true));
  for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear}) {
    const ImageContext context(space);
    for (const Case& c : cases)
      for (const auto& [format, tolerance] : formats) {
        if (isGray(format) && !c.gray) continue;
        SCOPED_TRACE(c.name + (space == WorkingSpace::linear ? " linear" : " sRGB") + " format " +
                     std::to_string(static_cast<int>(format)));
        EXPECT_LE(largestDifference(context.render(c.recipe(narrow), format), context.render(c.recipe(wide), format)),
                  tolerance);
      }
  }
}

TEST(NarrowPath, GraySixteenBitChainsAreExact) {
  // A 16-bit gray source through invert and a 65536-entry map: every sample
  // is a table entry, so the narrow render equals the float one (exactly on
  // encoded values; in linear light float rounding may move one level).
  const Image narrow = Image::fromBitmap(grayPicture(257, 255, false));
  const Image wide = Image::fromBitmap(grayPicture(257, 255, true));
  for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear}) {
    const ImageContext context(space);
    // Inverting turns a sample v into 65535 - v, still a whole level, so 900 reads entry 64635 of
    // the map with no interpolation. That is why the sRGB case can ask for a difference of 0. A
    // shorter map would bring in rounding.
    auto recipe = [](const Image& i) { return i.colorInvert().colorMap(curve(65536)); };
    const int tolerance = space == WorkingSpace::sRGB ? 0 : 1;
    EXPECT_LE(largestDifference(context.render(recipe(narrow), PixelFormat::gray16),
                                context.render(recipe(wide), PixelFormat::gray16)),
              tolerance);
    // The bare source is compared as well, so that a difference in loading or encoding is not
    // blamed on the chain.
    EXPECT_LE(largestDifference(context.render(narrow, PixelFormat::gray16), context.render(wide, PixelFormat::gray16)),
              tolerance);
  }
}

// A horizontal ramp from black to white, one band of 8 or 16 bits, or the
// same pixels with an opaque alpha channel.
Bitmap grayRamp(int width, int height, bool eightBit, bool withAlpha) {
  Bitmap b;
  b.width = width;
  b.height = height;
  const int channels = withAlpha ? 4 : 1;
  b.format = eightBit ? (withAlpha ? PixelFormat::rgba8 : PixelFormat::gray8)
                      : (withAlpha ? PixelFormat::rgba16 : PixelFormat::gray16);
  b.premultiplied = false;
  const int bytes = eightBit ? 1 : 2;
  b.data.resize(static_cast<std::size_t>(width) * height * channels * bytes);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // The ramp runs from 0 in the first column to 1 in the last, so the width must be at least
        // 2. All rows are alike.
        const double v = c == 3 ? 1.0 : double(x) / (width - 1);
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * channels + c;
        if (eightBit) {
          b.data[at] = static_cast<std::uint8_t>(std::lround(v * 255));
        } else {
          const auto sample = static_cast<std::uint16_t>(std::lround(v * 65535));
          std::memcpy(&b.data[at * 2], &sample, 2);
        }
      }
  return b;
}

TEST(NarrowPath, GrayMatricesAfterAScaleOfOneBandFiles) {
  // Desaturating, and the negative's render (desaturate, invert, map), of a
  // scaled one-band file: the same pixels as through the four-band path, and
  // the unscaled result at the same places (each pixel of the half-size
  // image lies between two of the source's).
  const std::array<double, 4> luminance{0.2126, 0.7152, 0.0722, 0};
  const struct {
    const char* name;
    std::function<Image(const Image&)> recipe;
  } recipes[] = {
      {"desaturate", [&](const Image& i) { return i.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1}); }},
      {"negative",
       [&](const Image& i) {
         return i.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1}).colorInvert().colorMap(curve(4096));
       }},
  };
  const int width = 400, height = 40;
  for (const bool eightBit : {true, false}) {
    const Image oneBand = Image::fromBitmap(grayRamp(width, height, eightBit, false));
    const Image fourBands = Image::fromBitmap(grayRamp(width, height, eightBit, true));
    for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear}) {
      const ImageContext context(space);
      for (const auto& r : recipes) {
        SCOPED_TRACE(std::string(r.name) + (eightBit ? " 8-bit" : " 16-bit") +
                     (space == WorkingSpace::linear ? " linear" : " sRGB"));
        const Bitmap scaled = context.render(r.recipe(oneBand.lanczosScaled(0.5)), PixelFormat::rgba8);
        EXPECT_LE(largestDifference(scaled, context.render(r.recipe(fourBands.lanczosScaled(0.5)), PixelFormat::rgba8)), 1);
        // The same comparison at 16 bits shows errors that rounding to 8 bits would hide.
        EXPECT_LE(largestDifference(context.render(r.recipe(oneBand.lanczosScaled(0.5)), PixelFormat::rgba16),
                                    context.render(r.recipe(fourBands.lanczosScaled(0.5)), PixelFormat::rgba16)),
                  40);
        const Bitmap unscaled = context.render(r.recipe(oneBand), PixelFormat::rgba8);
        // This has to stop the test, because the loops below read columns 2 * x and 2 * x + 1 of
        // the unscaled render, and these exist only while the scaled width is half of the full
        // one.
        ASSERT_EQ(scaled.width, width / 2);
        int worst = 0;
        // The outermost rows and columns are left out, since the resampling filter reaches past
        // the picture's edge there and the mean of two pixels no longer predicts the result.
        for (int y = 2; y < scaled.height - 2; ++y)
          for (int x = 3; x < scaled.width - 3; ++x) {
            // At half size, the centre of output pixel 10 is at 10.5 * 2 = 21 in the source, the
            // border between pixels 20 and 21, so their mean is the expected value. One source row
            // is enough because the ramp does not change vertically.
            const double between =
                (double(unscaled.component(2 * x, 2 * y, 0)) + double(unscaled.component(2 * x + 1, 2 * y, 0))) / 2;
            // Rounding up makes the limit strict: a gap of 0.5 counts as 1 and passes, while 1.2
            // counts as 2 and fails.
            worst = std::max(worst, int(std::ceil(std::fabs(double(scaled.component(x, y, 0)) - between))));
          }
        EXPECT_LE(worst, 1);
      }
    }
  }
}

TEST(NarrowPath, ColourCubesOnGrayAndEightBitSources) {
  // A gray source through a cube with three different curves becomes colour;
  // with one curve for all three it stays one band.
  std::vector<float> sameCurves;
  for (int b = 0; b < 33; ++b)
    for (int g = 0; g < 33; ++g)
      for (int r = 0; r < 33; ++r) {
        const auto v = [](int i) { return std::sqrt(i / 32.0f); };
        // One curve serves all three channels, so equal inputs give equal outputs and a gray
        // source stays gray.
        sameCurves.insert(sameCurves.end(), {v(r), v(g), v(b), 1.0f});
      }
  // The first pair is 16-bit gray and the second 8-bit colour, each as a narrow bitmap with its
  // four-band twin.
  const struct {
    Image narrow, wide;
  } sources[] = {{Image::fromBitmap(grayPicture(257, 255, false)), Image::fromBitmap(grayPicture(257, 255, true))},
                 {Image::fromBitmap(picture(300, 200, false, true)), Image::fromBitmap(picture(300, 200, true, true))}};
  for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear}) {
    const ImageContext context(space);
    for (const auto& source : sources)
      for (const std::vector<float>& cube : {sameCurves, separableCube()}) {
        const auto recipe = [&](const Image& i) { return i.colorCube(33, cube); };
        for (const auto& [format, tolerance] : {std::pair{PixelFormat::rgba8, 1}, std::pair{PixelFormat::rgba16, 40}})
          EXPECT_LE(largestDifference(context.render(recipe(source.narrow), format),
                                      context.render(recipe(source.wide), format)),
                    tolerance);
      }
  }
}

TEST(NarrowPath, AveragesMatchTheFloatPath) {
  const Image narrow = Image::fromBitmap(picture(300, 200, false, true));
  const Image wide = Image::fromBitmap(picture(300, 200, true, true));
  for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear}) {
    const ImageContext context(space);
    // The boxes cover a corner, fractional edges, an overhang and the whole picture. The third has
    // just 50 by 50 of its 80 by 80 pixels inside, and as the outside counts as transparent, both
    // paths should report an alpha near 0.39.
    for (const Rect& r : {Rect{0, 0, 3, 3}, Rect{17.3, 40.6, 55, 21}, Rect{250, 150, 80, 80}, Rect{0, 0, 300, 200}}) {
      const RGBA a = context.areaAverage(narrow, r), b = context.areaAverage(wide, r);
      EXPECT_NEAR(a.red, b.red, 1e-5);
      EXPECT_NEAR(a.green, b.green, 1e-5);
      EXPECT_NEAR(a.blue, b.blue, 1e-5);
      EXPECT_NEAR(a.alpha, b.alpha, 1e-6);
    }
  }
}

TEST(NarrowPath, LinearGradient) {
  // Horizontal gray ramp across 4 pixels: values at the centres 1/8 … 7/8.
  const Image ramp = Image::linearGradient({0, 0}, {0, 0, 0, 1}, {4, 0}, {1, 1, 1, 1}).cropped({0, 0, 4, 2});
  const Bitmap b = ImageContext(WorkingSpace::sRGB).render(ramp, PixelFormat::rgba16);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // The first centre is at 0.5 of 4, which gives 65535 / 8 = 8191.875, stored as 8192. The
      // match is exact because an sRGB context keeps the ramp's encoded values as they are.
      EXPECT_EQ(b.component(x, y, 0), static_cast<std::uint32_t>(std::lround(65535 * (x + 0.5) / 4)));
      EXPECT_EQ(b.component(x, y, 3), 65535u);
    }
  // Vertical, coloured and half transparent (the float path), clamped beyond
  // its ends: y up, so the top row is nearest the end point.
  const Image tinted = Image::linearGradient({0, 1}, {1, 0, 0, 0.5}, {0, 3}, {0, 0, 1, 0.5}).cropped({0, 0, 1, 4});
  const Bitmap t = ImageContext(WorkingSpace::sRGB).render(tinted, PixelFormat::rgbaFloat);
  auto at = [&](int y, int c) {
    float v;
    // The image is one pixel wide, so the offset within a row is just the channel times four
    // bytes.
    std::memcpy(&v, t.row(y) + 16 * 0 + 4 * c, 4);
    return v;
  };
  EXPECT_NEAR(at(0, 2), 0.5f, 1e-6);  // y 3.5: beyond the end, blue × alpha
  // At y 2.5 the position along the gradient is (2.5 - 1) / 2 = 0.75, so blue is 0.75 and red
  // 0.25, each then multiplied by the alpha of 0.5.
  EXPECT_NEAR(at(1, 2), 0.5f * 0.75f, 1e-6);  // y 2.5
  EXPECT_NEAR(at(1, 0), 0.5f * 0.25f, 1e-6);
  EXPECT_NEAR(at(3, 0), 0.5f, 1e-6);  // y 0.5: before the start
  EXPECT_NEAR(at(3, 3), 0.5f, 1e-6);
  // Equal points: the start colour everywhere.
  const Bitmap e = ImageContext().render(
      Image::linearGradient({2, 2}, {1, 1, 1, 1}, {2, 2}, {0, 0, 0, 1}).cropped({0, 0, 2, 2}), PixelFormat::rgba8);
  // The start is white and the end black, so 255 shows which of the two was taken.
  EXPECT_EQ(e.component(1, 1, 0), 255u);
}

TEST(NarrowPath, AStreamedWriteCancelledFromAnotherThreadLeavesNoFile) {
  // The test gets a folder of its own because it ends by checking that the folder is empty, which
  // also catches a temporary file under any name.
  const std::filesystem::path folder = testsupport::temporaryHome() / "sheets";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "sheet.tif";
  const Image sheet = Image::linearGradient({0, 0}, {0, 0, 0, 1}, {600, 0}, {1, 1, 1, 1})
                          .cropped({0, 0, 600, 4000})
                          .colorInvert()
                          .colorMap(curve(65536));
  auto token = std::make_shared<RenderCancellation>();
  // The token is published on this thread, which also runs the write. The other thread never
  // publishes it and just calls cancel on the shared object.
  const auto previous = RenderCancellation::publish(token);
  std::atomic<int> strips{0};
  std::atomic<bool> stopped{false};
  std::thread canceller([&] {
    while (strips.load() == 0) std::this_thread::yield();
    token->cancel();
    // The flag is set after the cancel, so once the progress callback sees it, the token is
    // certain to be cancelled already.
    stopped = true;
  });
  RenderOptions options;
  options.rowsPerStrip = 50;
  int afterCancel = 0;
  options.progress = [&](double) {
    // The flag is tested before the counter goes up. On the first call the other thread is still
    // waiting for that counter, so nothing is added; a call for a later strip would find the flag
    // set and be counted.
    if (stopped) ++afterCancel;
    ++strips;
    // Give the other thread time to cancel before the next strip.
    while (!stopped) std::this_thread::yield();
  };
  try {
    writeImageFile(ImageContext(WorkingSpace::sRGB), sheet, PixelFormat::gray16, path, {}, options);
    // FAIL would return from the test while the thread is still joinable, and destroying it in
    // that state ends the whole program.
    ADD_FAILURE() << "the write should have been cancelled";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::cancelled);
  }
  canceller.join();
  RenderCancellation::restore(previous);
  EXPECT_EQ(strips.load(), 1);
  EXPECT_EQ(afterCancel, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a file or temporary was left behind";
}

TEST(NarrowPath, EnlargementsAreLanczosThroughPixelCentres) {
  // Enlarged three times, every third output pixel (from the second) has its
  // centre on a source centre and takes that pixel's value; a flat picture
  // stays flat.
  Bitmap b;
  b.width = 7;
  b.height = 5;
  b.format = PixelFormat::gray16;
  b.data.resize(7 * 5 * 2);
  auto* p = reinterpret_cast<std::uint16_t*>(b.data.data());
  // The values run from 2000 to 61999 and jump between neighbours: pixel 7 holds 57433 and pixel 8
  // holds 5352. A sample taken slightly off centre would miss by far more than one level.
  for (int i = 0; i < 35; ++i) p[i] = static_cast<std::uint16_t>((i * 7919) % 60000 + 2000);
  for (bool withAlpha : {false, true}) {
    Bitmap source = b;
    if (withAlpha) {
      source.format = PixelFormat::rgba16;
      source.premultiplied = false;
      source.data.resize(35 * 8);
      // The samples are read from b while its copy is resized and filled, so p stays valid.
      auto* q = reinterpret_cast<std::uint16_t*>(source.data.data());
      for (int i = 0; i < 35; ++i) q[4 * i] = q[4 * i + 1] = q[4 * i + 2] = p[i], q[4 * i + 3] = 65535;
    }
    const Bitmap big = ImageContext(WorkingSpace::sRGB).render(Image::fromBitmap(source).lanczosScaled(3), PixelFormat::rgba16);
    ASSERT_EQ(big.width, 21);
    ASSERT_EQ(big.height, 15);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_NEAR(big.component(3 * x + 1, 3 * y + 1, 0), p[y * 7 + x], 1) << x << "," << y;
  }
  Bitmap flat = b;
  // Filling bytes with 0x40 makes each 16-bit sample 0x4040 in either byte order.
  std::fill(flat.data.begin(), flat.data.end(), 0x40);
  const Bitmap big = ImageContext(WorkingSpace::linear).render(Image::fromBitmap(flat).lanczosScaled(2.5, 1.2), PixelFormat::rgba16);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) EXPECT_NEAR(big.component(x, y, 0), 0x4040, 1);
}

TEST(NarrowPath, GrayFilesWithAProfileConvertThroughOneTable) {
  // A 16-bit Gray Gamma 2.2 TIFF read back: every sample goes through the
  // profile's conversion (tabulated once), and agrees with the conversion of
  // the same bitmap tagged in memory.
  const std::filesystem::path path = testsupport::temporaryHome() / "gray.tif";
  Bitmap gray = grayPicture(300, 20, false);
  // The tag is set before the bitmap is written and is kept for the in-memory render, so both
  // renders start from the same samples and the same gray curve.
  gray.colorSpace = BitmapColorSpace::grayGamma22;
  writeImageFile(gray, path, {});
  const ImageContext context(WorkingSpace::sRGB);
  const Bitmap fromFile = context.render(readImage(path), PixelFormat::rgba16);
  const Bitmap fromMemory = context.render(Image::fromBitmap(gray), PixelFormat::rgba16);
  // The library's sRGB profile and 16-bit LittleCMS against ours in floats.
  EXPECT_LE(largestDifference(fromFile, fromMemory), 160);
}

TEST(NarrowPath, ChainTablesAreKeptPerWorkingSpace) {
  // One recipe rendered in turn in both spaces, again and again, gives what a
  // recipe made afresh gives each time: a table kept from one space never
  // serves the other.
  const Bitmap source = grayPicture(257, 255, false);
  // At these settings a value of 0.5 becomes (0.5 - 0.02) / 0.78 = 0.615, then about 0.507 after
  // the exponent 1.4, and 0.05 + 0.85 * 0.507 = 0.481 in the end.
  const LevelsParameters levels{0.02, 0.8, 0.05, 0.9, 1.4};
  const Image kept = applyLevels(Image::fromBitmap(source), levels);
  // Each space comes up again after the other has been used, so a table left over from the wrong
  // space would show on the second, third or fourth pass.
  for (WorkingSpace space : {WorkingSpace::sRGB, WorkingSpace::linear, WorkingSpace::sRGB, WorkingSpace::linear}) {
    const ImageContext context(space);
    const Image fresh = applyLevels(Image::fromBitmap(source), levels);
    // Levels act on working-space values, so the two spaces give different pictures. The kept and
    // the fresh recipe do the same arithmetic within one space, hence the demand for no difference
    // at all.
    EXPECT_EQ(largestDifference(context.render(kept, PixelFormat::gray16), context.render(fresh, PixelFormat::gray16)),
              0);
    // Area averages are checked as well as renders, and for exact equality, since they too must
    // use values of the right space.
    const Rect box{100.5, 40, 3, 3};
    const RGBA a = context.areaAverage(kept, box), b = context.areaAverage(fresh, box);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.blue, b.blue);
  }
}
