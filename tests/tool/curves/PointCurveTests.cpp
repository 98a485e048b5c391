/*
 * Pins down the integer grid and the control-point curve built on it. The grid turns normalized
 * values into levels by scaling, rounding and clamping. A curve checks its points against the grid
 * on construction and throws a BuildError on a fault, so a curve that exists has at least two
 * points with strictly increasing inputs.
 */
#include "main/PointCurve.hpp"

#include <gtest/gtest.h>

using tool::ControlPoint;
using tool::PointCurve;
using tool::PointCurveGrid;

TEST(PointCurveGrid, LevelsAndQuantization) {
  PointCurveGrid tiny(0, 1);
  EXPECT_EQ(tiny.maxInput(), 1);
  EXPECT_EQ(tiny.maxOutput(), 1);
  auto grid = PointCurveGrid::adobeToneCurvePV2012();
  struct Case { double y; std::int64_t q; };
  // 0.5 * 255 is 127.5 and goes up to 128, 0.001 * 255 is 0.255 and goes down to 0, and values
  // outside 0 to 1 clamp to the end levels.
  for (Case c : {Case{0.5, 128}, Case{-0.2, 0}, Case{1.3, 255}, Case{0.001, 0}, Case{1.0, 255}}) {
    EXPECT_EQ(grid.quantizeOutput(c.y), c.q) << c.y;
    EXPECT_EQ(grid.quantizeInput(c.y), c.q) << c.y;
  }
}

TEST(PointCurve, ValidationReportsTheFirstFault) {
  struct Case {
    std::vector<ControlPoint> points;
    PointCurve::BuildError::Kind kind;
    std::int64_t index;
    const char* text;
  };
  using Kind = PointCurve::BuildError::Kind;
  // The fault at the lowest point index is the one reported: with inputs 0, 300, 200 the grid
  // fault at point 1 comes before the order fault at point 2.
  const Case cases[] = {
      {{{0, 0}}, Kind::tooFewPoints, 0, "a point curve needs at least 2 control points, got 1"},
      {{{0, 0}, {255, 300}}, Kind::outOfGrid, 1,
       "control point 1 (255, 300) is outside the grid 0...255 by 0...255"},
      {{{0, 0}, {10, 5}, {10, 7}}, Kind::inputsNotStrictlyIncreasing, 2,
       "control point inputs must strictly increase: point 2 has input 10, which does not exceed 10. Two points at "
       "one input have no single output."},
      {{{0, 0}, {300, 5}, {200, 7}}, Kind::outOfGrid, 1,
       "control point 1 (300, 5) is outside the grid 0...255 by 0...255"},
      {{{-1, 0}, {3, 5}}, Kind::outOfGrid, 0, "control point 0 (-1, 0) is outside the grid 0...255 by 0...255"},
  };
  for (const Case& c : cases) {
    try {
      PointCurve curve(c.points);
      ADD_FAILURE() << c.text;
    } catch (const PointCurve::BuildError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.index(), c.index);
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST(PointCurve, IdentityInversionAndMirror) {
  auto inversion = PointCurve::inversion();
  EXPECT_FALSE(inversion.isNonDecreasing());
  EXPECT_TRUE(inversion.touchesBothCorners());
  EXPECT_FALSE(inversion.isIdentity());
  EXPECT_TRUE(PointCurve::identity().isIdentity());
  EXPECT_EQ(PointCurve::identity().normalizedPoints(),
            (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}}));
  PointCurve curve({{0, 10}, {100, 50}, {255, 200}});
  // Mirroring maps input x to 255 - x and reverses the order so that inputs still increase: (100,
  // 50) becomes (155, 50). Mirroring the output as well turns 50 into 205.
  EXPECT_EQ(curve.mirroredInInput().points, (std::vector<ControlPoint>{{0, 200}, {155, 50}, {255, 10}}));
  EXPECT_EQ(curve.mirroredInInputAndOutput().points, (std::vector<ControlPoint>{{0, 55}, {155, 205}, {255, 245}}));
  EXPECT_EQ(inversion.mirroredInInputAndOutput(), inversion);
  EXPECT_FALSE(PointCurve({{0, 0}, {200, 255}}).touchesBothCorners());
}
