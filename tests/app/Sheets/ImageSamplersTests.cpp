/*
 * Checks that the gray and RGB samplers return the right pixel for a point in the unit square,
 * whose origin is at the bottom left while the bitmap's rows start at the top. Tiny images with a
 * different value in each pixel show which column and row was read. Points, buffers and images
 * that cannot be sampled must give an empty result.
 */
#include "VelinorApp/Sheets/GraySampler.hpp"
#include "VelinorApp/Sheets/RGBSampler.hpp"

#include <gtest/gtest.h>

using namespace app;
using platform::Bitmap;
using platform::Image;
using platform::PixelFormat;

namespace {

// 3 × 2 gray pixels, rows from the top: 100 120 140 / 160 180 200.
Image grayImage() {
  Bitmap b;
  b.width = 3;
  b.height = 2;
  b.format = PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data = {100, 120, 140, 160, 180, 200};
  return Image::fromBitmap(b);
}

// 2 × 2 opaque colours, rows from the top: red green / blue white.
Image colourImage() {
  Bitmap b;
  b.width = 2;
  b.height = 2;
  b.format = PixelFormat::rgba8;
  // Each alpha is 255, so premultiplied and plain components are the same numbers.
  b.data = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  return Image::fromBitmap(b);
}

const platform::ImageContext context(platform::WorkingSpace::sRGB);

}  // namespace

TEST(ImageSamplers, GrayReadsAtUnitPointsWithTheOriginBottomLeft) {
  const auto sampler = GraySampler::make(grayImage(), context);
  ASSERT_TRUE(sampler);
  EXPECT_EQ(sampler->width, 3);
  EXPECT_EQ(sampler->height, 2);
  // Rows may be padded, so only a lower bound holds for the stride, and the buffer must be two
  // whole strides long.
  EXPECT_GE(sampler->bytesPerRow, 3);
  EXPECT_EQ(sampler->data.size(), static_cast<std::size_t>(sampler->bytesPerRow * 2));
  // For {0.5, 0.51}, 0.5 × 3 = 1.5 gives column 1 and (1 − 0.51) × 2 = 0.98 gives row 0, so 120.
  // At y = 0.5 the product is 1, so row 1 and 180. The far edges belong to the last column and
  // row.
  const std::vector<std::tuple<double, double, int>> cases = {
      {1, 1, 140}, {0, 0, 160}, {0, 1, 100}, {1, 0, 200}, {0.5, 0.5, 180}, {0.5, 0.51, 120}};
  // Neighbouring pixels differ by at least 20, so the tolerance of 2 allows for rounding but not
  // for a wrong pixel.
  for (const auto& [x, y, byte] : cases) EXPECT_NEAR(*sampler->gray(x, y), byte / 255.0, 2.0 / 255) << x << "," << y;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.5, 1.0001}, {-0.01, 0.5}, {1.2, 0}})
    EXPECT_FALSE(sampler->gray(x, y)) << x << "," << y;
  // NaN fails every comparison, so a check for "below 0 or above 1" alone would let it through.
  EXPECT_FALSE(sampler->gray(std::nan(""), 0.5));
}

TEST(ImageSamplers, RGBReadsPremultipliedSRGB) {
  const auto sampler = RGBSampler::make(colourImage(), context);
  ASSERT_TRUE(sampler);
  EXPECT_EQ(sampler->color(0.5, 0.5), (std::array<int, 3>{255, 255, 255}));  // column 1, row 1
  EXPECT_EQ(sampler->color(0, 1), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(sampler->color(1, 1), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(sampler->color(0, 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_FALSE(sampler->color(1.5, 0.5));

  RGBSampler short_ = *sampler;
  // Four pixels of three components need at least 12 bytes, so the last pixel lies past the end.
  short_.data.resize(10);  // a buffer shorter than the bitmap it claims
  EXPECT_FALSE(short_.color(0.5, 0.5));
}

TEST(ImageSamplers, UnboundedOrEmptyImagesGiveNoSampler) {
  EXPECT_FALSE(GraySampler::make(Image::constant({0.5, 0.5, 0.5, 1}), context));
  EXPECT_FALSE(RGBSampler::make(Image(), context));
}
