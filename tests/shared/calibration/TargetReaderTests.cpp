/*
 * Checks the target reader on uniform images, where the value of each patch is known beforehand,
 * so geometry, error kinds and warnings can be tested without drawing a target. The helpers supply
 * an image with a chosen extent, an upright square quad and single measured patches; the tests
 * pass these to the reader and to its static functions. Fiducials are the centres of the corner
 * cells, so the side of a quad spans 17 pitches, not 18, and the expected numbers below all follow
 * from that.
 */
#include "shared/calibration/VLNCalibrationTargetReader.hpp"

#include "platform/image/Image.hpp"

#include <gtest/gtest.h>

#include <cmath>

using shared::VLNCalibrationPatchRole;
using shared::VLNCalibrationTargetReader;
using shared::VLNCalibrationTargetReadError;
using shared::VLNCalibrationTargetReference;
using shared::VLNFiducialQuad;
using shared::VLNMeasuredPatch;
using shared::VLNPoint;
using Kind = VLNCalibrationTargetReadError::Kind;

namespace {

// The crop is what gives the constant image a finite extent; without it the reader refuses the
// image as empty, as the Failures test shows.
platform::Image grayImage(double value, platform::Rect extent) {
  return platform::Image::constant({value, value, value, 1}).cropped(extent);
}

// Corners go in as top-left, top-right, bottom-right, bottom-left. With y up, the top pair has the
// larger y.
VLNFiducialQuad square(double x, double y, double side) {
  return VLNFiducialQuad({x, y + side}, {x + side, y + side}, {x + side, y}, {x, y});
}

// Returns the kind of the error that read throws and, on request, its text. When nothing is thrown
// the test is marked as failed, and the returned kind only serves to complete the function, so a
// match with noPatchesSampled does not hide the failure.
Kind readErrorKind(const platform::Image& image, const VLNFiducialQuad& quad, std::string* message = nullptr,
                   double minimum = 6) {
  try {
    VLNCalibrationTargetReader().read(image, quad, minimum);
  } catch (const VLNCalibrationTargetReadError& e) {
    if (message) *message = e.what();
    return e.kind();
  }
  ADD_FAILURE() << "read succeeded";
  return Kind::noPatchesSampled;
}

// Only dv8 and L* differ between these patches, so the warnings can depend on nothing but those
// two and the order of the list.
VLNMeasuredPatch measured(std::int64_t dv8, double L) {
  shared::VLNCalibrationPatch patch(0, VLNCalibrationPatchRole::center, 0, 0, 0, dv8, {});
  return VLNMeasuredPatch(patch, {0.5, 0.5, 0.5}, shared::CIELab(L, 0, 0), {}, {}, true);
}

}  // namespace

// A side of 170 pixels over 17 intervals gives a pitch of 10, and the sampled square is 0.7 of
// that, 7 pixels. This is above the minimum of 6 but still small enough to draw the resolution
// warning.
TEST(VLNCalibrationTargetReader, PitchAndSampleSideFromTheQuad) {
  const auto image = grayImage(0.5, {0, 0, 400, 400});
  const auto result = VLNCalibrationTargetReader().read(image, square(100, 100, 170));
  EXPECT_DOUBLE_EQ(result.cellPitchPixels, 10);
  ASSERT_EQ(result.patches.size(), 324u);
  EXPECT_TRUE(result.allPatchesInsideImage());
  ASSERT_FALSE(result.warnings.empty());
  EXPECT_EQ(result.warnings[0], "Each patch is only 7 pixels across. Paper texture will not average out well; scan or "
                                "shoot at a higher resolution if the readings look noisy.");
  EXPECT_EQ(result.targetName, "VLN-CalTarget-v1");
  // A uniform image reads the same everywhere.
  for (const auto& m : result.patches) {
    EXPECT_NEAR(m.rgb[0], 0.5, 1e-6);
    EXPECT_NEAR(m.lab.L, 53.389, 0.01);
  }
  const auto ramp = result.patchesRole(VLNCalibrationPatchRole::ramp);
  ASSERT_EQ(ramp.size(), 16u);
  EXPECT_EQ(ramp.front().patch.id, 308);
  // The rectangles are mapped with y growing down the sheet: patch 0 sits at the top-left fiducial.
  EXPECT_NEAR(result.patches[0].sampledRect.x + result.patches[0].sampledRect.width / 2, 100, 1e-9);
  // The top fiducials lie at y = 100 + 170 = 270.
  EXPECT_NEAR(result.patches[0].sampledRect.y + result.patches[0].sampledRect.height / 2, 270, 1e-9);
  EXPECT_NEAR(result.patches[0].sampledRect.width, 7, 1e-3);
}

TEST(VLNCalibrationTargetReader, Failures) {
  const auto image = grayImage(0.5, {0, 0, 400, 400});
  std::string message;
  // 136 / 17 = 8 pixels of pitch, and 0.7 of that is 5.6, under the default minimum of 6. The same
  // quad passes once the minimum is lowered to 5.
  EXPECT_EQ(readErrorKind(image, square(100, 100, 136), &message), Kind::sampleAreaTooSmall);
  EXPECT_EQ(message, "Each patch is only 5.6 pixels across; at least 6 are needed. Scan or shoot the target at a "
                     "higher resolution.");
  EXPECT_NO_THROW(VLNCalibrationTargetReader().read(image, square(100, 100, 136), 5));
  // Two of the sides cross, so the corners form a bow tie although no two of them coincide.
  const VLNFiducialQuad crossing({0, 0}, {100, 100}, {100, 0}, {0, 100});
  EXPECT_EQ(readErrorKind(image, crossing, &message), Kind::degenerateFiducials);
  EXPECT_EQ(message, "The four corner points do not form a usable quadrilateral. Re-pick the corners.");
  // Four equal points have a pitch of 0 and are reported as too small, not as degenerate.
  const VLNFiducialQuad point({50, 50}, {50, 50}, {50, 50}, {50, 50});
  EXPECT_EQ(readErrorKind(image, point, &message), Kind::sampleAreaTooSmall);
  EXPECT_EQ(message, "Each patch is only 0.0 pixels across; at least 6 are needed. Scan or shoot the target at a "
                     "higher resolution.");
  const VLNFiducialQuad nan({std::nan(""), 0}, {100, 0}, {100, 100}, {0, 100});
  EXPECT_EQ(readErrorKind(image, nan), Kind::degenerateFiducials);
  EXPECT_EQ(readErrorKind(platform::Image(), square(0, 0, 200), &message), Kind::emptyImage);
  EXPECT_EQ(message, "The image has no content to sample.");
  EXPECT_EQ(readErrorKind(platform::Image::constant({1, 1, 1, 1}), square(0, 0, 200)), Kind::emptyImage);

  // Image and quad are ones that read accepts with the built-in reference, so the empty patch list
  // alone causes this error.
  const VLNCalibrationTargetReference empty("e", VLNCalibrationTargetReference::expectedFormat, 2, std::nullopt, 18, 18,
                                            0.7, 1.0 / 17, {}, {});
  try {
    VLNCalibrationTargetReader(empty).read(image, square(100, 100, 170));
    FAIL();
  } catch (const VLNCalibrationTargetReadError& e) {
    EXPECT_EQ(e.kind(), Kind::noPatchesSampled);
    EXPECT_STREQ(e.what(), "No patches could be sampled.");
  }
}

TEST(VLNCalibrationTargetReader, ZeroBasedFiducialsAreMovedByTheExtentOrigin) {
  // The extent starts at (100, 50), so a zero-based corner at (10, 10) becomes (110, 60), and the
  // top-left one at (10, 210) becomes (110, 260).
  const auto image = grayImage(0.5, {100, 50, 400, 400});
  const auto quad = square(10, 10, 200);
  const auto result = VLNCalibrationTargetReader().readZeroBasedFiducials(image, quad);
  EXPECT_EQ(result.fiducials.bottomLeft, (VLNPoint{110, 60}));
  EXPECT_EQ(result.fiducials.topLeft, (VLNPoint{110, 260}));
  EXPECT_TRUE(result.allPatchesInsideImage());
}

TEST(VLNCalibrationTargetReader, PatchesOffTheImageAreCountedAndReadAsBlack) {
  // The quad reaches past the right edge: column 17 sticks out.
  const auto image = grayImage(0.5, {0, 0, 400, 400});
  // The pitch is 20 and the sampled side 14. Column 17 is centred on x = 400 and spans 393 to 407,
  // so its 18 patches cross the edge and count as outside.
  const auto result = VLNCalibrationTargetReader().read(image, square(60, 40, 340));
  std::int64_t outside = 0, black = 0;
  for (const auto& m : result.patches) {
    if (!m.isInsideImage) ++outside;
    if (m.rgb == std::vector<double>{0, 0, 0}) ++black;
  }
  EXPECT_EQ(outside, 18);
  EXPECT_EQ(black, 0);  // half of each outer patch is still inside
  EXPECT_FALSE(result.allPatchesInsideImage());
  EXPECT_EQ(result.warnings[0], "18 of 324 patches fell outside the image. The corner points are probably wrong.");

  // Column 6 is now centred on x = 300 + 6 * 20 = 420 and starts at 413, wholly past the edge at
  // 400. Column 5 still overlaps the image, so the check starts at 6.
  const auto off = VLNCalibrationTargetReader().read(image, square(300, 40, 340));
  for (const auto& m : off.patches)
    if (m.patch.col >= 6) {
      EXPECT_EQ(m.rgb, (std::vector<double>{0, 0, 0})) << m.patch.id;
    }
  // A default-constructed result answers true as well, so true alone does not prove that anything
  // was sampled.
  EXPECT_TRUE(shared::VLNCalibrationTargetReadResult().allPatchesInsideImage());
}

TEST(VLNCalibrationTargetReader, ExtendedRangeAveragesAreClamped) {
  const auto bright = platform::Image::constant({2, 2, 2, 1}).cropped({0, 0, 400, 400});
  const auto result = VLNCalibrationTargetReader().read(bright, square(100, 100, 170));
  // The average of 2 is cut to 1 before the conversion, which keeps L* at 100.
  EXPECT_EQ(result.patches[100].rgb, (std::vector<double>{1, 1, 1}));
  EXPECT_NEAR(result.patches[100].lab.L, 100, 1e-3);
}

TEST(VLNCalibrationTargetReader, QualityWarnings) {
  using R = VLNCalibrationTargetReader;
  // dv8 255 counts as paper white and 0 as maximum density. The second argument is the sampled
  // side in pixels, large enough here to keep the resolution warning out of the lists.
  EXPECT_TRUE(R::qualityWarnings({measured(255, 95), measured(0, 10)}, 20).empty());
  EXPECT_EQ(R::qualityWarnings({measured(255, 95), measured(255, 91.5), measured(0, 10)}, 25),
            (std::vector<std::string>{"Paper white varies by 3.5 L* across the sheet. Lighting or scanner illumination "
                                      "is uneven."}));
  EXPECT_EQ(R::qualityWarnings({measured(255, 95), measured(0, 88)}, 25),
            (std::vector<std::string>{"Only 7.0 L* separates paper white from maximum density. The print may be badly "
                                      "underexposed, or the scan badly clipped."}));
  EXPECT_EQ(R::qualityWarnings({measured(255, 20), measured(0, 88)}, 25),
            (std::vector<std::string>{"Paper white measured no lighter than maximum density. The target may be rotated "
                                      "180 degrees, or a negative was measured instead of a print."}));
  // Two replicate groups with the same spread: the darker tone is named, every time.
  const std::vector<VLNMeasuredPatch> replicates{measured(0, 10), measured(0, 17), measured(0, 12),
                                                 measured(128, 50), measured(128, 57), measured(128, 51),
                                                 measured(3, 10), measured(3, 12)};
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(R::qualityWarnings(replicates, 25).back(),
              "The three copies of the 100.0% tone disagree by 7.0 L*. Check that the corner points are on the fiducial "
              "centres and that the sheet is clean.");
  // A spread of 6 L* passes where 7 was reported above.
  EXPECT_TRUE(R::qualityWarnings({measured(128, 50), measured(128, 56), measured(128, 51)}, 25).empty());
}

TEST(VLNCalibrationTargetReader, BoundingRectAndPitch) {
  using R = VLNCalibrationTargetReader;
  EXPECT_EQ(R::boundingRect({}), (platform::Rect{0, 0, 0, 0}));
  // x runs from -1 to 3 and y from 2 to 9, giving width 4 and height 7.
  EXPECT_EQ(R::boundingRect({{3, 4}, {-1, 9}, {2, 2}}), (platform::Rect{-1, 2, 4, 7}));
  EXPECT_DOUBLE_EQ(R::averageCellPitchPixels(square(0, 0, 170), 18), 10);
  // Two cells per side leave one interval, so the pitch is the whole side.
  EXPECT_DOUBLE_EQ(R::averageCellPitchPixels(square(0, 0, 170), 2), 170);
}
