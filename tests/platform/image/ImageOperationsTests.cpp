#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/image/Levels.hpp"
#include "tests/platform/image/ImageTestSupport.hpp"

using namespace platform;
using imagetest::floats;
using imagetest::gray8;
using imagetest::reds;
using imagetest::rgbaFloat;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

// One pixel per given red value, alpha 1, green and blue zero.
Image row(const std::vector<float>& values) {
  std::vector<float> px;
  for (float v : values) px.insert(px.end(), {v, 0, 0, 1});
  return Image::fromBitmap(rgbaFloat(static_cast<int>(values.size()), 1, px));
}

Image grayRow(const std::vector<float>& values) {
  std::vector<float> px;
  for (float v : values) px.insert(px.end(), {v, v, v, 1});
  return Image::fromBitmap(rgbaFloat(static_cast<int>(values.size()), 1, px));
}

}  // namespace

TEST(ImageOperations, ColorMatrixInvertAndClampOnHandValues) {
  const Image red = Image::fromBitmap(rgbaFloat(1, 1, {1, 0, 0, 1}));
  const auto luminance = std::array<double, 4>{0.2126, 0.7152, 0.0722, 0};
  const Image gray = red.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1});
  EXPECT_THAT(floats(gray), Pointwise(FloatNear(1e-6), std::vector<float>{0.2126f, 0.2126f, 0.2126f, 1}));

  const Image biased = red.colorMatrix({0.5, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.1, 0.2, 0.3, 0});
  EXPECT_THAT(floats(biased), Pointwise(FloatNear(1e-6), std::vector<float>{0.6f, 0.2f, 0.3f, 1}));

  EXPECT_THAT(reds(row({0.25f, 1.0f}).colorInvert()), Pointwise(FloatNear(1e-6), std::vector<float>{0.75f, 0}));

  const Image clamped = row({-0.5f, 0.5f, 1.5f}).colorClamp({0.1, 0, 0, 1}, {0.9, 1, 1, 1});
  EXPECT_THAT(reds(clamped), Pointwise(FloatNear(1e-6), std::vector<float>{0.1f, 0.5f, 0.9f}));
}

TEST(ImageOperations, ColorMapLooksUpWithoutResampling) {
  struct Case {
    std::vector<float> strip;
    std::vector<float> input;
    std::vector<float> expected;
  };
  const std::vector<Case> cases = {
      {{0.2f, 0.8f}, {0, 0.5f, 1}, {0.2f, 0.5f, 0.8f}},             // two entries: black and white ends
      {{0.4f}, {0, 0.3f, 1}, {0.4f, 0.4f, 0.4f}},                   // one entry answers every level
      {{0, 1, 0}, {0.25f, 0.5f, 0.75f}, {0.5f, 1, 0.5f}},           // interpolation between neighbours
      {{0.1f, 0.3f, 0.6f, 0.9f}, {0, 1.0f / 3, 2.0f / 3, 1}, {0.1f, 0.3f, 0.6f, 0.9f}},  // exact entries
      {{0.3f, 0.7f}, {-1, 2}, {0.3f, 0.7f}},                        // keys clamp to the ends
  };
  for (const Case& c : cases) {
    const Image mapped = grayRow(c.input).colorMap(grayRow(c.strip));
    EXPECT_THAT(reds(mapped), Pointwise(FloatNear(1e-5), c.expected));
  }
  // A 4096-entry strip keeps its resolution: neighbouring levels land on
  // neighbouring entries.
  std::vector<float> ramp(4096);
  for (int i = 0; i < 4096; ++i) ramp[static_cast<std::size_t>(i)] = (i % 2) ? 1.0f : 0.0f;
  const Image mapped = grayRow({1.0f / 4095, 2.0f / 4095}).colorMap(grayRow(ramp));
  EXPECT_THAT(reds(mapped), Pointwise(FloatNear(1e-3), std::vector<float>{1, 0}));
}

TEST(ImageOperations, ColorCubeAppliesPerChannelInSRGB) {
  // A 2-point cube that inverts each channel.
  std::vector<float> cube;
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) cube.insert(cube.end(), {1.0f - r, 1.0f - g, 1.0f - b, 1});
  const Image in = Image::fromBitmap(rgbaFloat(1, 1, {0.25f, 0.5f, 1.0f, 1}));
  const std::vector<float> expected{0.75f, 0.5f, 0.0f, 1};
  EXPECT_THAT(floats(in.colorCube(2, cube), WorkingSpace::sRGB), Pointwise(FloatNear(1e-5), expected));
  // The cube is in sRGB whatever the context: a linear context gives the same encoded result.
  ImageContext linear(WorkingSpace::linear);
  const RGBA average = linear.areaAverage(in.colorCube(2, cube), {0, 0, 1, 1});
  EXPECT_NEAR(average.red, 0.75, 1e-4);
  EXPECT_NEAR(average.green, 0.5, 1e-4);
  EXPECT_THROW(in.colorCube(2, std::vector<float>(5)), ImageError);
  // A cube that mixes channels interpolates all eight entries: red and blue swapped.
  std::vector<float> swap;
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) swap.insert(swap.end(), {float(b), float(g), float(r), 1});
  EXPECT_THAT(floats(in.colorCube(2, swap), WorkingSpace::sRGB),
              Pointwise(FloatNear(1e-5), std::vector<float>{1.0f, 0.5f, 0.25f, 1}));
}

TEST(ImageOperations, WorkingSpaceChangesAverages) {
  const Image blackAndWhite = Image::fromBitmap(gray8(2, 1, {0, 255}));
  const RGBA inSRGB = ImageContext(WorkingSpace::sRGB).areaAverage(blackAndWhite, {0, 0, 2, 1});
  const RGBA inLinear = ImageContext(WorkingSpace::linear).areaAverage(blackAndWhite, {0, 0, 2, 1});
  EXPECT_NEAR(inSRGB.red, 0.5, 1e-6);
  // Half the light, encoded: 1.055 * 0.5^(1/2.4) - 0.055.
  EXPECT_NEAR(inLinear.red, 0.735357, 1e-4);
  EXPECT_NEAR(inLinear.alpha, 1.0, 1e-9);
  // A uniform mid gray reads back as itself in either space.
  const Image mid = Image::fromBitmap(gray8(3, 3, std::vector<std::uint8_t>(9, 128)));
  EXPECT_NEAR(ImageContext().areaAverage(mid, {0.5, 0.5, 2, 2}).green, 128.0 / 255, 1e-4);
}

TEST(ImageOperations, AreaAverageChoosesPixelsByTheirCentres) {
  // Rows top first: bottom row (y 0..1) is 10, 20, 30; top row (y 1..2) 40, 50, 60.
  const Image image = Image::fromBitmap(gray8(3, 2, {40, 50, 60, 10, 20, 30}));
  const ImageContext context(WorkingSpace::sRGB);
  struct Case {
    Rect rect;
    double expected;  // in 8-bit units
  };
  const std::vector<Case> cases = {
      {{0, 0, 3, 2}, 35},
      {{0, 0, 1, 1}, 10},
      {{1, 1, 2, 1}, 55},
      {{0.6, 0, 1.8, 1}, 20},   // centres 1.5 only
      {{3, 2, -2, -1}, 55},     // negative size measured from the opposite corner
      {{2.2, 1.2, 0.3, 0.3}, 60},  // no centre inside: the pixel under the centre
      {{2, 0, 2, 1}, 15},       // half outside: the outside counts as transparent
  };
  for (const Case& c : cases) {
    const RGBA a = context.areaAverage(image, c.rect);
    const double straight = c.rect.x >= 2 && c.rect.width > 1 ? a.red * a.alpha : a.red;
    EXPECT_NEAR(straight * 255, c.expected, 1e-3) << c.rect.x << "," << c.rect.y;
  }
  EXPECT_EQ(context.areaAverage(image, {1, 1, 0, 5}), (RGBA{0, 0, 0, 0}));
}

TEST(ImageOperations, CropCompositeAndWhiteBackground) {
  const Image image = Image::fromBitmap(rgbaFloat(2, 1, {0.2f, 0.2f, 0.2f, 0.5f, 1, 0, 0, 0}));
  const Image flat = image.composited(RGBA{1, 1, 1, 1});
  EXPECT_EQ(flat.extent(), (Rect{0, 0, 2, 1}));
  // 0.2 at half alpha over white gives 0.6; the transparent pixel gives white.
  EXPECT_THAT(floats(flat), Pointwise(FloatNear(1e-5), std::vector<float>{0.6f, 0.6f, 0.6f, 1, 1, 1, 1, 1}));
  const Image cropped = flat.cropped({1, 0, 5, 5});
  EXPECT_EQ(cropped.extent(), (Rect{1, 0, 1, 1}));
  EXPECT_THAT(floats(cropped), Pointwise(FloatNear(1e-5), std::vector<float>{1, 1, 1, 1}));
  // An unbounded white sheet cropped to a size renders that size.
  const Image sheet = Image::constant({1, 1, 1, 1}).cropped({0, 0, 4, 3});
  const Bitmap b = ImageContext().render(sheet, PixelFormat::rgba8);
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.height, 3);
  EXPECT_EQ(b.component(3, 2, 0), 255u);
  EXPECT_THROW(ImageContext().render(Image::constant({1, 1, 1, 1}), PixelFormat::rgba8), ImageError);
  EXPECT_THROW(ImageContext().render(Image(), PixelFormat::rgba8), ImageError);
}

TEST(ImageOperations, AffineTransformsMirrorAndShift) {
  const Image image = row({0.1f, 0.2f, 0.3f});
  // x' = w - x: the mirrored image covers the same extent.
  const Image mirrored = image.transformed(AffineTransform::scale(-1, 1).translatedBy(-3, 0));
  EXPECT_EQ(mirrored.extent(), (Rect{0, 0, 3, 1}));
  EXPECT_THAT(reds(mirrored), Pointwise(FloatNear(1e-6), std::vector<float>{0.3f, 0.2f, 0.1f}));
  // Twice gives back the original.
  const Image twice = mirrored.transformed(AffineTransform::scale(-1, 1).translatedBy(-3, 0));
  EXPECT_THAT(reds(twice), Pointwise(FloatNear(1e-6), std::vector<float>{0.1f, 0.2f, 0.3f}));
  // A half-pixel shift blends neighbours; the edge blends with transparency.
  const Image shifted = image.transformed(AffineTransform::translation(0.5, 0));
  EXPECT_EQ(shifted.extent(), (Rect{0.5, 0, 3, 1}));
  const std::vector<float> px = floats(shifted);  // premultiplied, over 4 whole pixels
  ASSERT_EQ(px.size(), 16u);
  EXPECT_NEAR(px[3], 0.5f, 1e-5);            // alpha of the leading edge
  EXPECT_NEAR(px[0] / px[3], 0.1f, 1e-5);    // its colour is the first pixel's
  EXPECT_NEAR(px[4], 0.15f, 1e-5);           // between 0.1 and 0.2
  EXPECT_NEAR(px[8], 0.25f, 1e-5);
  // Nearest-neighbour sampling keeps device values.
  const Image doubled = image.samplingNearest().transformed(AffineTransform::scale(2, 1));
  EXPECT_THAT(reds(doubled), Pointwise(FloatNear(1e-6), std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f}));
  // Whole-pixel moves keep values exactly; a quarter turn about the origin
  // moves the extent to negative x.
  const Image moved = image.transformed(AffineTransform::translation(2, -1));
  EXPECT_EQ(moved.extent(), (Rect{2, -1, 3, 1}));
  EXPECT_THAT(reds(moved), Pointwise(FloatNear(0), std::vector<float>{0.1f, 0.2f, 0.3f}));
  const Image turned = image.transformed(AffineTransform::rotation(M_PI / 2));
  EXPECT_NEAR(turned.extent().x, -1, 1e-9);
  EXPECT_NEAR(turned.extent().height, 3, 1e-9);
  EXPECT_THAT(reds(turned), Pointwise(FloatNear(0), std::vector<float>{0.3f, 0.2f, 0.1f}));
  // Fractional extents take the resampling path and still orient.
  const Image shiftedRow = row({0.1f, 0.2f}).transformed(AffineTransform::translation(0.5, 0)).oriented(2);
  EXPECT_NEAR(shiftedRow.extent().x, 0.5, 1e-9);
}

TEST(ImageOperations, OrientationsOneToEight) {
  // Stored 3 x 2, rows top first: a b c / d e f.
  const std::vector<std::uint8_t> stored{1, 2, 3, 4, 5, 6};
  struct Case {
    int orientation;
    int width, height;
    std::vector<float> shown;  // rows top first, in stored values
  };
  const std::vector<Case> cases = {
      {1, 3, 2, {1, 2, 3, 4, 5, 6}},
      {2, 3, 2, {3, 2, 1, 6, 5, 4}},
      {3, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 3, 2, {4, 5, 6, 1, 2, 3}},
      {5, 2, 3, {1, 4, 2, 5, 3, 6}},
      {6, 2, 3, {4, 1, 5, 2, 6, 3}},
      {7, 2, 3, {6, 3, 5, 2, 4, 1}},
      {8, 2, 3, {3, 6, 2, 5, 1, 4}},
      {9, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  const Image image = Image::fromBitmap(gray8(3, 2, stored));
  for (const Case& c : cases) {
    const Image shown = image.oriented(c.orientation);
    EXPECT_EQ(shown.extent(), (Rect{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)})) << c.orientation;
    std::vector<float> values = reds(shown);
    for (float& v : values) v = std::round(v * 255);
    EXPECT_EQ(values, c.shown) << "orientation " << c.orientation;
  }
}

TEST(ImageOperations, LanczosScaleAndPerspective) {
  const Image flat = Image::fromBitmap(gray8(40, 20, std::vector<std::uint8_t>(800, 200)));
  const Image half = flat.lanczosScaled(0.5);
  EXPECT_EQ(half.extent(), (Rect{0, 0, 20, 10}));
  const Bitmap b = ImageContext().render(half, PixelFormat::rgba8);
  EXPECT_EQ(b.width, 20);
  EXPECT_EQ(b.height, 10);
  EXPECT_NEAR(static_cast<double>(b.component(10, 5, 0)), 200, 1);
  const Image wide = flat.lanczosScaled(0.5, 2.0);
  EXPECT_EQ(wide.extent(), (Rect{0, 0, 40, 10}));

  // Correcting the image's own corners gives the image back.
  const Image ramp = Image::fromBitmap(gray8(4, 2, {10, 20, 30, 40, 50, 60, 70, 80}));
  const Image same = ramp.perspectiveCorrected({0, 2}, {4, 2}, {4, 0}, {0, 0});
  EXPECT_EQ(same.extent(), (Rect{0, 0, 4, 2}));
  std::vector<float> values = reds(same);
  for (float& v : values) v = std::round(v * 255);
  EXPECT_EQ(values, (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80}));
  // Mapping the extent onto a rectangle twice as wide.
  const Image stretched = ramp.perspectiveTransformed({0, 2}, {8, 2}, {8, 0}, {0, 0});
  EXPECT_EQ(stretched.extent(), (Rect{0, 0, 8, 2}));
  // A degenerate quadrilateral leaves the image as it is.
  EXPECT_EQ(ramp.perspectiveCorrected({1, 1}, {1, 1}, {1, 1}, {1, 1}).extent(), ramp.extent());
}

TEST(ImageOperations, LevelsKernelOnHandValues) {
  struct Case {
    LevelsParameters levels;
    float in, out;
  };
  const std::vector<Case> cases = {
      {{0, 1, 0, 1, 1}, 0.3f, 0.3f},                      // identity
      {{0.2, 0.8, 0, 1, 1}, 0.5f, 0.5f},                  // stretch
      {{0.2, 0.8, 0, 1, 1}, 0.1f, 0.0f},                  // below the black point
      {{0.2, 0.8, 0, 1, 1}, 0.9f, 1.0f},                  // above the white point
      {{0, 1, 0, 1, 2}, 0.5f, 0.25f},                     // gamma is an exponent
      {{0, 1, 0.1, 0.9, 1}, 0.5f, 0.5f},                  // output points
      {{0, 1, 0.1, 0.9, 1}, 0.0f, 0.1f},
      {{0.5, 0.5, 0, 1, 1}, 0.7f, 1.0f},                  // equal input points: no NaN
      {{0.5, 0.5, 0, 1, 1}, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    float in[4] = {c.in, c.in, c.in, 0.5f}, out[4];
    levelsAdjust(in, out, c.levels);
    EXPECT_NEAR(out[0], c.out, 1e-6) << c.in;
    EXPECT_EQ(out[3], 0.5f);
  }
  // Applied in linear light: sRGB 0.5 is light 0.214; gamma 2 gives 0.0458,
  // encoded about 0.2370.
  const Image mid = Image::fromBitmap(rgbaFloat(1, 1, {0.5f, 0.5f, 0.5f, 1}));
  const RGBA linear = ImageContext(WorkingSpace::linear).areaAverage(applyLevels(mid, {0, 1, 0, 1, 2}), {0, 0, 1, 1});
  EXPECT_NEAR(linear.red, 0.2370, 1e-3);
  const RGBA encoded = ImageContext(WorkingSpace::sRGB).areaAverage(applyLevels(mid, {0, 1, 0, 1, 2}), {0, 0, 1, 1});
  EXPECT_NEAR(encoded.red, 0.25, 1e-5);
}
