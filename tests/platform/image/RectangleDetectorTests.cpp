/*
 * Gives RectangleDetector drawn images whose corners are known and checks what detect() leaves in
 * its results. The sheets are white shapes warped onto four chosen points over a dark frame, so
 * the points used for drawing are also the expected answer. Shapes within the limits must come
 * back with each checked corner less than 4 pixels off, and shapes outside them must give no
 * result at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/image/RectangleDetector.hpp"
#include "tests/platform/image/ImageTestSupport.hpp"

using namespace platform;

namespace {

// A white quadrilateral (the unit rectangle mapped onto the corners) on a dark
// 600 × 400 frame.
Image sheet(Point tl, Point tr, Point br, Point bl) {
  const Image white = Image::constant({1, 1, 1, 1}).cropped({0, 0, 100, 100}).perspectiveTransformed(tl, tr, br, bl);
  return white.composited(Image::constant({0.15, 0.15, 0.15, 1})).cropped({0, 0, 600, 400});
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

TEST(RectangleDetector, FindsATurnedRectangleWithCornersInOrder) {
  // 300 × 200 turned 10 degrees counter-clockwise about (300, 200).
  const double a = 10 * M_PI / 180;
  // Turns an offset from the centre, with y up. The top left offset (-150, 100) lands near (134.9,
  // 272.4).
  auto turn = [&](double x, double y) {
    return Point{300 + x * std::cos(a) - y * std::sin(a), 200 + x * std::sin(a) + y * std::cos(a)};
  };
  const Point tl = turn(-150, 100), tr = turn(150, 100), br = turn(150, -100), bl = turn(-150, -100);
  RectangleDetector detector(sheet(tl, tr, br, bl));
  detector.detect();
  // Stops the test here if nothing was found, since front() on an empty vector is undefined.
  ASSERT_FALSE(detector.results.empty());
  const RectangleObservation& o = detector.results.front();
  EXPECT_LT(distance(o.topLeft, tl), 4);
  EXPECT_LT(distance(o.topRight, tr), 4);
  EXPECT_LT(distance(o.bottomRight, br), 4);
  EXPECT_LT(distance(o.bottomLeft, bl), 4);
  EXPECT_GT(o.confidence, 0.9);
  EXPECT_LE(o.confidence, 1.0);
}

TEST(RectangleDetector, FindsAPerspectiveQuadrilateral) {
  const Point tl{120, 330}, tr{470, 350}, br{500, 60}, bl{100, 80};
  RectangleDetector detector(sheet(tl, tr, br, bl));
  detector.detect();
  ASSERT_EQ(detector.results.size(), 1u);
  EXPECT_LT(distance(detector.results[0].topLeft, tl), 4);
  EXPECT_LT(distance(detector.results[0].bottomRight, br), 4);
}

TEST(RectangleDetector, RefusesShapesOutsideTheLimits) {
  struct Case {
    std::string what;
    Image image;
  };
  // A bright disc of radius 120 on a dark ground has a clear outline but no corners.
  std::vector<std::uint8_t> disc(400 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      disc[static_cast<std::size_t>(y * 400 + x)] = std::hypot(x - 200, y - 200) < 120 ? 255 : 30;
  const std::vector<Case> cases = {
      {"a disc", Image::fromBitmap(imagetest::gray8(400, 400, disc))},
      {"too narrow (aspect 0.24)", sheet({50, 260}, {550, 260}, {550, 140}, {50, 140})},
      {"too small", sheet({280, 230}, {330, 230}, {330, 180}, {280, 180})},
      {"corners 45 degrees off square", sheet({100, 300}, {400, 300}, {550, 100}, {250, 100})},
      {"an even frame", Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 300, 200})},
  };
  for (const Case& c : cases) {
    RectangleDetector detector(c.image);
    detector.detect();
    EXPECT_TRUE(detector.results.empty()) << c.what;
  }
  // The same narrow strip passes once the aspect limit allows it.
  RectangleDetectorOptions wide;
  // The strip is 500 × 120, an aspect of 0.24. Changing this one option and nothing else shows
  // that the aspect limit was what refused it above.
  wide.minimumAspectRatio = 0.1;
  RectangleDetector detector(sheet({50, 260}, {550, 260}, {550, 140}, {50, 140}), wide);
  detector.detect();
  EXPECT_EQ(detector.results.size(), 1u);
}
