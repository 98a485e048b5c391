/*
 * Exercises the search for the target's grid in drawn and synthetic images, both through detect()
 * and stage by stage: darkness map, percentile, lattice solution, corner orientation and final
 * confidence. A failed detection throws an error whose kind names the stage that gave up, so most
 * checks read that kind and the values carried with it. The stage tests pass the frame from
 * renderDarknessMap() to solveLattice() and then hand both results to finish(), in that order.
 */
#include "tests/support/TargetImages.hpp"

#include "shared/calibration/VLNTargetLatticeDetector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using calibrationtest::drawBuiltInTarget;
using calibrationtest::TargetDrawing;
using shared::VLNCalibrationTargetReference;
using shared::VLNFiducialDetectionError;
using shared::VLNTargetLatticeDetector;
using Kind = VLNFiducialDetectionError::Kind;

namespace {

// Turns the expected exception into a value so that its fields can be checked. If detection
// succeeds, the test is marked as failed and an arbitrary error is returned, which lets the caller
// carry on.
VLNFiducialDetectionError detectionError(const platform::Image& image, bool perspective) {
  try {
    VLNTargetLatticeDetector().detect(image, perspective);
  } catch (const VLNFiducialDetectionError& e) {
    return e;
  }
  ADD_FAILURE() << "found a target";
  return VLNFiducialDetectionError::targetAppearsMirrored();
}

// 20 cells of 25 pixels: quick to search.
calibrationtest::RenderedTarget smallTarget() {
  TargetDrawing d;
  d.dpi = 100;
  d.barFraction = 0.1;
  return drawBuiltInTarget(d);
}

// The crop gives the constant color a size. Fractional sides are allowed, which the minimum-size
// test uses.
platform::Image gray(double v, double w, double h) {
  return platform::Image::constant({v, v, v, 1}).cropped({0, 0, w, h});
}

}  // namespace

TEST(VLNTargetLatticeDetector, ImagesWithoutATargetAreNotFound) {
  for (bool perspective : {false, true}) {
    auto e = detectionError(gray(0.6, 900, 700), perspective);
    EXPECT_EQ(e.kind(), Kind::latticeNotFound);
    EXPECT_EQ(e.axis, "horizontal and vertical");
    // A flat image has no edges, so neither direction scores at all and both are named in the
    // axis.
    EXPECT_EQ(e.bestScore, 0);
    EXPECT_STREQ(e.what(), "Could not find the target's horizontal and vertical grid lines. The target may be cropped, "
                           "badly out of focus, or not present. Pick the four corners by hand instead.");
  }
  // A smooth gradient and pure grain have contrast but no lattice.
  auto bitmapImage = [](const std::function<std::uint8_t(int, int)>& value) {
    platform::Bitmap b;
    b.width = 800;
    b.height = 600;
    b.format = platform::PixelFormat::gray8;
    b.premultiplied = false;
    // Sized from bytesPerRow(), after the width and format are set, and filled through row(), so
    // the code does not assume that rows are packed.
    b.data.resize(b.bytesPerRow() * 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) b.row(y)[x] = value(x, y);
    return platform::Image::fromBitmap(b);
  };
  // The largest sum is 799 + 599 = 1398, which maps to 254, so the ramp never wraps around in a
  // byte.
  const auto ramp = bitmapImage([](int x, int y) { return static_cast<std::uint8_t>((x + y) * 255 / 1400); });
  // A fixed seed gives the same grain on each run.
  std::mt19937 random(7);
  const auto speckle = bitmapImage([&](int, int) { return static_cast<std::uint8_t>(random() % 256); });
  for (const auto& image : {ramp, speckle}) {
    const auto e = detectionError(image, true);
    // Chance contrast may pass for lines that then fail to line up, so either refusal is right.
    EXPECT_TRUE(e.kind() == Kind::latticeNotFound || e.kind() == Kind::pitchNonUniform) << e.what();
  }
  EXPECT_EQ(detectionError(platform::Image::constant({1, 1, 1, 1}), true).kind(), Kind::latticeNotFound);
}

TEST(VLNTargetLatticeDetector, ShortSideBelowTheMinimumIsRefused) {
  const auto e = detectionError(gray(0.5, 2000, 399.9), true);
  EXPECT_EQ(e.kind(), Kind::imageTooSmall);
  // The 399.9 side is cut down to 399, not rounded up to the 400 that would pass.
  EXPECT_EQ(e.shortestSide, 399);
  EXPECT_EQ(e.minimum, 400);
  EXPECT_STREQ(VLNFiducialDetectionError::imageTooSmall(250, 400).what(),
               "The image is only 250 pixels on its short side; at least 400 are needed to find the target. Scan or "
               "shoot at a higher resolution.");
  // Exactly the minimum is accepted, so the flat image gets as far as the lattice search and fails
  // there.
  EXPECT_EQ(detectionError(gray(0.5, 400, 400), false).kind(), Kind::latticeNotFound);
  EXPECT_EQ(detectionError(platform::Image(), false).kind(), Kind::imageTooSmall);
}

TEST(VLNTargetLatticeDetector, DarknessMapWorkingSize) {
  const VLNTargetLatticeDetector detector;
  const auto big = gray(0.9, 2000, 3000).composited(gray(0.2, 4000, 3000));
  const auto frame = detector.renderDarknessMap(big);
  // The longer side is brought down to 1600: 4000 / 1600 = 2.5 image pixels per map pixel, and
  // 3000 / 2.5 = 1200 rows.
  EXPECT_EQ(frame.width, 1600);
  EXPECT_EQ(frame.height, 1200);
  EXPECT_DOUBLE_EQ(frame.scale, 2.5);
  const auto small = detector.renderDarknessMap(gray(0.9, 800, 500).composited(gray(0.2, 1600, 500)));
  EXPECT_EQ(small.width, 1600);
  EXPECT_DOUBLE_EQ(small.scale, 1);
  // Darkness is stretched over the image's own range, so gray 0.9 reads as 0 and gray 0.2 as 1.
  EXPECT_DOUBLE_EQ(small.value(0, 0), 0);       // light paper
  EXPECT_DOUBLE_EQ(small.value(1599, 499), 1);  // dark half
  const auto p = small.toImage({0, 0});
  EXPECT_DOUBLE_EQ(p.x, 0);
  // Map rows count down from the top while image y runs upward, so the map's origin lies at y =
  // 500, the image's height.
  EXPECT_DOUBLE_EQ(p.y, 500);
}

TEST(VLNTargetLatticeDetector, Percentile) {
  std::array<std::int64_t, 256> h{};
  h[7] = 60;
  h[200] = 40;
  EXPECT_EQ(VLNTargetLatticeDetector::percentile(h, 100, 0.01), 7);
  // The 60 counts in bin 7 fall short of the 99 needed, so the answer is the next filled bin.
  EXPECT_EQ(VLNTargetLatticeDetector::percentile(h, 100, 0.99), 200);
  // An empty histogram never reaches the wanted count and ends at the last bin.
  EXPECT_EQ(VLNTargetLatticeDetector::percentile({}, 100, 0.01), 255);
  // One percent of 50 is half a count, which becomes zero, and bin 0 already meets that.
  EXPECT_EQ(VLNTargetLatticeDetector::percentile(h, 50, 0.01), 0);
}

TEST(VLNTargetLatticeDetector, OrientationFromCornerLightness) {
  struct Case {
    std::vector<double> L;
    std::int64_t rotation;  // -1: ambiguous
  };
  // Unrotated corners read light, light, dark, middle, and the rotation is the index where that
  // run starts: {60, 95, 94, 20} starts at 1. {94, 95, 60, 20} runs the other way round, as in a
  // mirror image. The dark corner must also stand clear of the middle one: 58 against 60 is
  // enough, 58.5 is not. Three readings or four equal ones decide nothing.
  const Case cases[] = {{{95, 94, 20, 60}, 0},  {{60, 95, 94, 20}, 1},   {{20, 60, 95, 94}, 2},
                        {{94, 20, 60, 95}, 3},  {{94, 95, 60, 20}, -1},  {{95, 94, 58, 60}, 0},
                        {{95, 94, 58.5, 60}, -1}, {{95, 94, 20}, -1},    {{50, 50, 50, 50}, -1}};
  for (const auto& c : cases) {
    if (c.rotation >= 0) {
      EXPECT_EQ(VLNTargetLatticeDetector::orientationRotation(c.L), c.rotation);
      continue;
    }
    try {
      VLNTargetLatticeDetector::orientationRotation(c.L);
      // Reached only when the call returns a rotation instead of throwing.
      ADD_FAILURE();
    } catch (const VLNFiducialDetectionError& e) {
      EXPECT_EQ(e.kind(), Kind::orientationAmbiguous);
      EXPECT_EQ(e.cornerLightness, c.L);
    }
  }
  EXPECT_STREQ(VLNFiducialDetectionError::orientationAmbiguous({93.4, 92.6, 11.2, 50.7}).what(),
               "Could not tell which corner is which \u2014 the four corner patches read 93, 93, 11, 51 L*, which does "
               "not match the target. Pick the corners by hand.");
  // 7.25 is exact in binary, so the tie rounds to the even digit and prints as 7.2.
  EXPECT_STREQ(VLNFiducialDetectionError::pitchNonUniform(7.25, 4.5).what(),
               "The grid lines are 7.2 pixels out of line (limit 4.5). The sheet may be buckled, or the photograph "
               "taken at too steep an angle.");
}

TEST(VLNTargetLatticeDetector, MirroredTargetIsAmbiguous) {
  const auto target = smallTarget();
  // Orientation 2 flips left and right. The grid lines survive that, so detection fails later, on
  // the order of the corners.
  const auto mirrored = target.image.oriented(2);
  const auto e = detectionError(mirrored, false);
  EXPECT_EQ(e.kind(), Kind::orientationAmbiguous);
  EXPECT_EQ(e.cornerLightness.size(), 4u);
}

TEST(VLNTargetLatticeDetector, ConfidenceAndRotationNote) {
  // Turned 1.25 degrees clockwise.
  const auto flat = smallTarget();
  const auto c = flat.image.extent().center();
  // Moves the center to the origin, turns, and moves it back; rotating without this would swing
  // the target around the image's origin.
  const auto turn = platform::AffineTransform::translation(-c.x, -c.y)
                        .concatenating(platform::AffineTransform::rotation(-1.25 * M_PI / 180))
                        .concatenating(platform::AffineTransform::translation(c.x, c.y));
  // The turn leaves empty wedges at the sides, filled here with a light gray like paper.
  const auto image = flat.image.transformed(turn).composited(platform::RGBA{0.9, 0.9, 0.9, 1});
  const VLNTargetLatticeDetector detector;
  const auto frame = detector.renderDarknessMap(image);
  auto solution = detector.solveLattice(frame);
  // The angle is positive here but negative in the note below, because the map's y axis points the
  // opposite way to the image's.
  EXPECT_NEAR(solution.angleRadians, 1.25 * M_PI / 180, 0.05 * M_PI / 180);
  // Exact values replace the measured ones, so the confidence and the text of the note can be
  // compared exactly.
  solution.angleRadians = 1.25 * M_PI / 180;
  solution.horizontal.residual = solution.vertical.residual = 0;
  solution.horizontal.strength = 0.4;
  solution.vertical.strength = 0.6;
  auto detection = detector.finish(solution, frame, image, false, {"first"}, std::nullopt, std::nullopt);
  // With no residual, the weaker of the two directions sets the confidence.
  EXPECT_DOUBLE_EQ(detection.confidence, 0.4);
  EXPECT_EQ(detection.notes, (std::vector<std::string>{
                                 "first", "The target sits -1.25 degrees off square. It was measured where it lies; "
                                          "nothing was resampled."}));
  // A residual of 6 percent of the larger pitch uses up the whole confidence, whatever the line
  // strengths.
  solution.horizontal.residual = 0.06 * std::max(solution.horizontal.pitch, solution.vertical.pitch);
  EXPECT_NEAR(detector.finish(solution, frame, image, false, {}, std::nullopt, std::nullopt).confidence, 0, 1e-12);

  // Half a degree or less gets no note.
  const auto square = detector.renderDarknessMap(flat.image);
  auto level = detector.solveLattice(square);
  level.angleRadians = -0.5 * M_PI / 180;
  EXPECT_TRUE(detector.finish(level, square, flat.image, false, {}, std::nullopt, std::nullopt).notes.empty());
}

TEST(VLNTargetLatticeDetector, ReferencesWithTooFewCellsFindNoLattice) {
  const auto target = smallTarget();
  for (std::int64_t cells : {0, 1, 2}) {
    auto reference = VLNCalibrationTargetReference::builtInV1();
    // Fewer columns means fewer vertical lines to look for, so the error must name that axis
    // alone.
    reference.gridCols = cells;
    try {
      VLNTargetLatticeDetector(reference).detect(target.image, false);
      ADD_FAILURE() << cells;
    } catch (const VLNFiducialDetectionError& e) {
      EXPECT_EQ(e.kind(), Kind::latticeNotFound) << cells;
      EXPECT_EQ(e.axis, "vertical");
    }
  }
  auto absurd = VLNCalibrationTargetReference::builtInV1();
  // Adding one to this count would overflow. The detector must still answer with its own error
  // type; another exception, such as a failed allocation, would not satisfy the check.
  absurd.gridRows = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(VLNTargetLatticeDetector(absurd).detect(target.image, false), VLNFiducialDetectionError);
}
