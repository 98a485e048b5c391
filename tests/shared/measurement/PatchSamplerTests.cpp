/*
 * Checks three pieces of measuring an image: averaging a rectangle of it into an RGB sample,
 * naming and logging its color space, and tracking the white, mid and black calibration patches.
 * The sampler is driven through its fields: a test sets the image, origin and size, calls
 * updateSample, then reads sampleRect and colorSample. A sampler is reused within one test to show
 * what survives from one update to the next.
 */
#include "shared/measurement/CalibrationData.hpp"
#include "shared/measurement/PatchSampler.hpp"

#include "platform/image/Bitmap.hpp"

#include "platform/core/SystemLog.hpp"
#include "tests/support/SessionLog.hpp"

#include <gtest/gtest.h>

using namespace shared;

namespace {

// An 8-bit sRGB image, opaque; the left half `left`, the right half `right`.
platform::Image halves(int width, int height, std::uint8_t left, std::uint8_t right) {
  platform::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = platform::PixelFormat::rgba8;
  bitmap.data.resize(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = bitmap.row(y) + x * 4;
      // Integer division puts the middle column of an odd width in the right half; equal values
      // for both halves give a uniform image.
      p[0] = p[1] = p[2] = x < width / 2 ? left : right;
      p[3] = 255;
    }
  return platform::Image::fromBitmap(bitmap);
}

}  // namespace

TEST(PatchSampler, StartsEmptyAndNeedsAnImage) {
  PatchSampler sampler;
  EXPECT_EQ(sampler.colorSample.RGB, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(sampler.sampleRect, (platform::Rect{0, 0, 0, 0}));
  sampler.sampleOrigin = {1, 1};
  sampler.sampleSize = {4, 4};
  // With origin and size set but no image, the update must leave both the rectangle and the color
  // at zero.
  sampler.updateSample();
  EXPECT_EQ(sampler.sampleRect, (platform::Rect{0, 0, 0, 0}));
  EXPECT_EQ(sampler.colorSample.RGB, (std::vector<double>{0, 0, 0}));
}

TEST(PatchSampler, UniformGrayAndLinearLightAverages) {
  PatchSampler sampler;
  sampler.ciSampleImage = PatchSampler::convertToWorkingColorSpace(halves(20, 10, 128, 128), "sRGB IEC61966-2.1");
  sampler.sampleOrigin = {3, 2};
  sampler.sampleSize = {5, 5};
  sampler.updateSample();
  EXPECT_EQ(sampler.sampleRect, (platform::Rect{3, 2, 5, 5}));
  // The tolerance is about 0.00003, far below one 8-bit step of 1/255, so a conversion that rounds
  // back to 8 bits at another value would show.
  for (double c : sampler.colorSample.RGB) EXPECT_NEAR(c, 128.0 / 255.0, 2.0 / 65535);

  // Black and white halves average in light, not in encoded values: about
  // 0.735 encoded rather than 0.5.
  sampler.ciSampleImage = halves(20, 10, 0, 255);
  // Origin (20, 10) with size (-20, -10) reaches back to (0, 0) and covers the whole image: half
  // black, half white, so the mean light is 0.5.
  sampler.sampleOrigin = {20, 10};
  sampler.sampleSize = {-20, -10};  // measured from the opposite corner
  sampler.updateSample();
  for (double c : sampler.colorSample.RGB) EXPECT_NEAR(c, 0.7354, 2e-3);

  // An empty region keeps the last average.
  const auto before = sampler.colorSample.RGB;
  sampler.sampleSize = {0, 4};
  sampler.updateSample();
  EXPECT_EQ(sampler.colorSample.RGB, before);
}

TEST(PatchSampler, ColorSpaceNames) {
  EXPECT_EQ(PatchSampler::shownColorSpaceName("kCGColorSpaceSRGB"), "sRGB IEC61966-2.1");
  EXPECT_EQ(PatchSampler::shownColorSpaceName("kCGColorSpaceAdobeRGB1998"), "Adobe RGB (1998)");
  EXPECT_EQ(PatchSampler::shownColorSpaceName("Custom"), "Custom");
  // The notes go to the log as trace lines; standard output stays quiet.
  struct Case {
    std::optional<std::string> colorSpace;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases{
      {"kCGColorSpaceSRGB", {"📸 Source color space: sRGB IEC61966-2.1", "✓ Image is already in sRGB - no conversion needed"}},
      {std::nullopt, {"⚠️ Warning: Image has no embedded color space, will assume sRGB during render"}}};
  for (const auto& c : cases) {
    // Counts are taken before the call and compared with one more afterwards, so lines already in
    // the session log do not matter and a note logged twice fails.
    std::vector<long> before;
    for (const auto& line : c.logged) before.push_back(testsupport::sessionLogLinesWith("| TRACE | - | " + line));
    testing::internal::CaptureStdout();
    PatchSampler::convertToWorkingColorSpace(platform::Image(), c.colorSpace);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (std::size_t i = 0; i < c.logged.size(); ++i)
      EXPECT_EQ(testsupport::sessionLogLinesWith("| TRACE | - | " + c.logged[i]), before[i] + 1) << c.logged[i];
  }
}

TEST(CalibrationData, ReferencesCompletenessAndReset) {
  CalibrationData data;
  EXPECT_EQ(data.whitePatch.referenceLab, CIELab(95, 0, 0));
  EXPECT_EQ(data.midPatch.referenceLab, CIELab(50, 0, 0));
  EXPECT_EQ(data.blackPatch.referenceLab, CIELab(10, 0, 0));
  EXPECT_FALSE(data.isComplete());
  data.whitePatch.measuredRGB = ColorSample{{0.9, 0.9, 0.9}};
  data.midPatch.measuredRGB = ColorSample{{0.5, 0.5, 0.5}};
  EXPECT_FALSE(data.isComplete());
  data.blackPatch.measuredRGB = ColorSample{{0.1, 0.1, 0.1}};
  // White and mid still have no measuredLab here, so completeness does not wait for a Lab value on
  // each patch.
  data.blackPatch.measuredLab = CIELab(10, 0, 0);
  EXPECT_TRUE(data.isComplete());
  // A reset drops the measurements but keeps the reference values, so the same targets can be
  // measured again.
  data.reset();
  EXPECT_FALSE(data.isComplete());
  EXPECT_FALSE(data.blackPatch.measuredLab.has_value());
  EXPECT_EQ(data.blackPatch.referenceLab, CIELab(10, 0, 0));
  EXPECT_EQ(CalibrationData(90, 45, 5).midPatch.referenceLab, CIELab(45, 0, 0));
}
