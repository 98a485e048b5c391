/*
 * Checks that turning, flipping and straightening an image moves its pixels as the returned point
 * transform says, and that a chart grid parses its counts and places its sample boxes. The image
 * tests build a small bitmap, run applyTransformations and examine the image, sourceToDisplayed or
 * both. Coordinates have y pointing up, so a larger y is nearer the top.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VelinorApp/ScannedTarget/ChartGrid.hpp"
#include "VelinorApp/ScannedTarget/TransformationPipeline.hpp"
#include "platform/image/ImageContext.hpp"

using platform::Point;

namespace {

// A 6 × 4 image whose every pixel has its own colour, so a probe shows
// where a pixel went.
platform::Image probeImage() {
  platform::Bitmap b{6, 4, platform::PixelFormat::rgba8, platform::BitmapColorSpace::sRGB, false, {}};
  // Red runs from 10 to 210 by column and green from 10 to 190 by row, so the two together
  // identify one pixel.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      for (int v : {x * 40 + 10, y * 60 + 10, 128, 255}) b.data.push_back(static_cast<std::uint8_t>(v));
  return platform::Image::fromBitmap(b);
}

// The centre must lie on half coordinates for the unit square to cover one pixel: {2.5, 3.5}
// averages the square from (2, 3) to (3, 4). Elsewhere neighbours would blend in.
platform::RGBA pixelAt(const platform::Image& image, Point centre) {
  platform::ImageContext context;
  return context.areaAverage(image, {centre.x - 0.5, centre.y - 0.5, 1, 1});
}

}  // namespace

TEST(TransformationPipeline, RightAnglesTurnClockwiseAndPointsMapThroughTheSameTransform) {
  EXPECT_EQ(app::orientationForAngle(90), 6);
  EXPECT_EQ(app::orientationForAngle(-270), 6);
  EXPECT_EQ(app::orientationForAngle(-180), 3);
  EXPECT_EQ(app::orientationForAngle(-90), 8);
  EXPECT_EQ(app::orientationForAngle(0), 1);

  const auto source = probeImage();
  struct Case { double angle; bool flipH, flipV; double width, height; };
  // 89.95 must give exactly 4 by 6, so an angle this near a quarter turn has to snap to it; a free
  // turn's bounding box would be slightly larger.
  for (const Case c : {Case{90, false, false, 4, 6}, Case{-90, false, false, 4, 6}, Case{180, true, false, 6, 4},
                       Case{270, false, true, 4, 6}, Case{0, true, true, 6, 4}, Case{89.95, false, false, 4, 6}}) {
    app::ImageTransformations t;
    t.rotationAngle = c.angle;
    t.isFlippedHorizontal = c.flipH;
    t.isFlippedVertical = c.flipV;
    const auto r = app::applyTransformations(source, t);
    EXPECT_EQ(r.image.extent(), (platform::Rect{0, 0, c.width, c.height})) << c.angle;
    // Three centres not on one line fix an affine map, so a wrong flip, turn or shift cannot match
    // at all of them.
    for (Point p : {Point{0.5, 0.5}, Point{5.5, 0.5}, Point{2.5, 3.5}}) {
      const auto before = pixelAt(source, p);
      const auto after = pixelAt(r.image, r.sourceToDisplayed.map(p));
      EXPECT_NEAR(after.red, before.red, 1e-3) << c.angle << " " << p.x << "," << p.y;
      EXPECT_NEAR(after.green, before.green, 1e-3) << c.angle << " " << p.x << "," << p.y;
    }
  }
  // Clockwise: the top-left pixel of the scan ends at the top right.
  app::ImageTransformations quarter;
  quarter.rotationAngle = 90;
  // A clockwise quarter turn of this 6 by 4 image takes (x, y) to (y, 6 - x), hence (3.5, 5.5).
  const Point topLeft = app::applyTransformations(source, quarter).sourceToDisplayed.map({0.5, 3.5});
  EXPECT_NEAR(topLeft.x, 3.5, 1e-9);
  EXPECT_NEAR(topLeft.y, 5.5, 1e-9);
}

TEST(TransformationPipeline, FreeAnglesTurnClockwiseToo) {
  platform::Bitmap b{100, 100, platform::PixelFormat::rgba8, platform::BitmapColorSpace::sRGB, false,
                     std::vector<std::uint8_t>(100 * 100 * 4, 255)};
  app::ImageTransformations t;
  t.rotationAngle = 10;
  const auto r = app::applyTransformations(platform::Image::fromBitmap(b), t);
  EXPECT_NEAR(r.image.extent().x, 0, 0.5);
  EXPECT_NEAR(r.image.extent().y, 0, 0.5);
  // The top-left corner of the source turns clockwise about the centre: it
  // moves right, which a counter-clockwise turn would not do.
  const Point tl = r.sourceToDisplayed.map({0, 100});
  const Point bl = r.sourceToDisplayed.map({0, 0});
  // Turning (0, 100) clockwise by 10 degrees puts it about 100 · sin 10° = 17.4 to the right of
  // the bottom-left corner.
  EXPECT_GT(tl.x, bl.x);
  const auto back = r.sourceToDisplayed.inverted()->map(tl);
  EXPECT_NEAR(back.x, 0, 1e-9);
  EXPECT_NEAR(back.y, 100, 1e-9);
}

TEST(TransformationPipeline, PerspectiveCorrectionComesFirstAndIsSkippedWithoutFourCorners) {
  platform::Bitmap b{120, 120, platform::PixelFormat::rgba8, platform::BitmapColorSpace::sRGB, false,
                     std::vector<std::uint8_t>(120 * 120 * 4, 255)};
  const auto source = platform::Image::fromBitmap(b);
  app::ImageTransformations t;
  t.hasPerspectiveCorrection = true;
  // Corners run top left, top right, bottom right, bottom left; the left edge leans 10 pixels over
  // its height.
  t.appliedPerspectiveCorners = std::vector<Point>{{10, 100}, {110, 110}, {100, 10}, {0, 0}};
  const auto r = app::applyTransformations(source, t);
  const Point p = r.sourceToDisplayed.map({10, 100});
  const Point q = r.sourceToDisplayed.map({0, 0});
  EXPECT_NEAR(p.x, q.x, 1e-6);  // the clicked left edge is upright now
  EXPECT_NEAR(r.image.extent().x, 0, 0.5);

  t.appliedPerspectiveCorners->push_back({5, 5});
  // With five corners and no turn or flip nothing is applied, so the very same node must come
  // back, not an equal copy.
  EXPECT_EQ(app::applyTransformations(source, t).image.node(), source.node());
}

TEST(TransformationPipeline, QuarterTurnButtonsWrapAndSurviveHugeAngles) {
  // Results stay above -180 and at most 180: 180 is kept, while 270 becomes -90 and -270 becomes
  // 90.
  EXPECT_EQ(app::rotatedClockwise(90), 180);
  EXPECT_EQ(app::rotatedClockwise(180), -90);
  EXPECT_EQ(app::rotatedCounterClockwise(-180), 90);
  EXPECT_EQ(app::rotatedCounterClockwise(0), -90);
  // At 1e300 subtracting 360 changes nothing in a double, so wrapping by repeated subtraction
  // would never end.
  const double huge = app::rotatedClockwise(1e300);
  EXPECT_LE(huge, 180);
}

TEST(ChartGrid, CountsAndCells) {
  EXPECT_EQ(app::ChartGrid::fromTexts("21", "1")->totalSamples(), 21);
  // -3 x -7 has a positive product and 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so
  // checking the product alone would not do.
  for (const auto& bad : std::vector<std::pair<std::string, std::string>>{
           {"0", "5"}, {"-3", "-7"}, {"", "1"}, {"2.5", "1"}, {"65536", "65536"}, {"x", "2"}})
    EXPECT_FALSE(app::ChartGrid::fromTexts(bad.first, bad.second)) << bad.first << " x " << bad.second;

  const auto boxes = app::ChartGrid{2, 3}.sampleBoxes({0, 0, 300, 200});
  ASSERT_EQ(boxes.size(), 6u);
  // Each cell is 100 by 100 and its box is the centred half, leaving a margin of 25; boxes run
  // along a row, then down.
  EXPECT_EQ(boxes[0], (platform::Rect{25, 125, 50, 50}));  // top left first
  EXPECT_EQ(boxes[2], (platform::Rect{225, 125, 50, 50}));
  EXPECT_EQ(boxes[3], (platform::Rect{25, 25, 50, 50}));
  const auto single = app::ChartGrid{1, 1}.sampleBoxes({10, 10, 40, 40});
  EXPECT_EQ(single[0], (platform::Rect{20, 20, 20, 20}));
  EXPECT_EQ(app::measurementFileName("Wedge21", 21), "Wedge21-SMT-21");
}
