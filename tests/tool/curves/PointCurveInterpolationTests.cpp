/*
 * Checks the curve models that turn control points into a tone curve, and the search that names
 * the model behind an observed curve. makeEvaluator gives a function over normalized input whose
 * output may leave 0 to 1, while render samples evenly spaced inputs and clamps the result. The
 * identification tests feed a rendered curve back in as the observation, so the right answer is
 * known beforehand.
 */
#include "main/PointCurveInterpolation.hpp"

#include <gtest/gtest.h>

#include "main/curves/InterpolationIdentification.hpp"

using tool::CorrectionCurve;
using tool::InterpolationIdentification;
using tool::PointCurve;
using tool::PointCurveInterpolation;

TEST(PointCurveInterpolation, RawValues) {
  EXPECT_EQ(PointCurveInterpolation::lightroom, PointCurveInterpolation::naturalCubic);
  EXPECT_EQ(PointCurveInterpolation::fromRawValue("monotoneCubic"), PointCurveInterpolation::monotoneCubic);
  EXPECT_EQ(PointCurveInterpolation::fromRawValue("Linear"), std::nullopt);
  EXPECT_EQ(PointCurveInterpolation::fromRawValue("natural"), std::nullopt);
}

TEST(PointCurveInterpolation, TwoPointsDrawTheStraightLineUnderEveryModel) {
  // 51 / 255 is 0.2 and 204 / 255 is 0.8, so sample k of 11 must be 0.2 + 0.6 * k / 10; k = 5
  // gives 0.5.
  PointCurve line({{0, 51}, {255, 204}});
  for (auto model : PointCurveInterpolation::allCases()) {
    auto render = PointCurveInterpolation::render(model, line, 11);
    for (int k = 0; k <= 10; ++k) EXPECT_NEAR(render.samples()[k], 0.2 + 0.6 * k / 10.0, 1e-12);
    auto identity = PointCurveInterpolation::render(model, PointCurve::identity());
    for (int k = 0; k < 256; ++k) EXPECT_NEAR(identity.samples()[k], k / 255.0, 1e-12);
  }
}

TEST(PointCurveInterpolation, EvaluatorsHoldEndsFlat) {
  EXPECT_EQ(PointCurveInterpolation::makeEvaluator(PointCurveInterpolation::linear, {})(0.3), 0);
  EXPECT_EQ(PointCurveInterpolation::makeEvaluator(PointCurveInterpolation::catmullRom, {{0.5, 0.7}})(0.1), 0.7);
  // The knots stop short of both ends: input 0.0 lies left of 0.2 and takes the first output, 1.0
  // lies right of 0.8 and takes the last.
  auto f = PointCurveInterpolation::makeEvaluator(PointCurveInterpolation::naturalCubic,
                                                  {{0.2, 0.1}, {0.5, 0.6}, {0.8, 0.7}});
  EXPECT_EQ(f(0.0), 0.1);
  EXPECT_EQ(f(1.0), 0.7);
  EXPECT_DOUBLE_EQ(f(0.5), 0.6);
}

TEST(PointCurveInterpolation, MonotoneFallbackPeaksAtTheMiddlePoint) {
  PointCurve peak({{0, 0}, {128, 255}, {255, 0}});
  auto f = PointCurveInterpolation::makeEvaluator(PointCurveInterpolation::monotoneCubic, peak.normalizedPoints());
  EXPECT_DOUBLE_EQ(f(128.0 / 255.0), 1.0);
  for (int k = 0; k <= 255; ++k) EXPECT_LE(f(k / 255.0), 1.0 + 1e-12);
}

TEST(PointCurveInterpolation, NaturalCubicOvershootIsClamped) {
  // The curve climbs 250 levels in 20 inputs and then has just 5 left, so a spline with continuous
  // slope shoots past 1.0.
  PointCurve curve({{0, 0}, {20, 250}, {40, 255}, {255, 255}});
  auto f = PointCurveInterpolation::makeEvaluator(PointCurveInterpolation::naturalCubic, curve.normalizedPoints());
  bool overshoots = false;
  for (int k = 0; k < 256; ++k) overshoots |= f(k / 255.0) > 1.0;
  // Without an overshoot the range check on the render below would prove nothing about clamping.
  ASSERT_TRUE(overshoots);
  auto render = PointCurveInterpolation::render(PointCurveInterpolation::naturalCubic, curve);
  EXPECT_TRUE(render.isInRange());
}

TEST(InterpolationIdentification, ScoresBestFirstAndBreaksTiesByOrder) {
  PointCurve curve({{0, 0}, {64, 100}, {192, 200}, {255, 255}});
  auto observed = PointCurveInterpolation::render(PointCurveInterpolation::naturalCubic, curve);
  auto best = InterpolationIdentification::best(curve, observed);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->winner.model, PointCurveInterpolation::naturalCubic);
  EXPECT_EQ(best->winner.largestErrorInEightBitSteps, 0);
  EXPECT_GT(best->margin, 0);

  // With the identity the models draw the same line, so the scores differ by rounding at most and
  // the tie must go to linear.
  auto straight = PointCurveInterpolation::render(PointCurveInterpolation::linear, PointCurve::identity());
  auto tie = InterpolationIdentification::best(PointCurve::identity(), straight);
  EXPECT_EQ(tie->winner.model, PointCurveInterpolation::linear);
  EXPECT_NEAR(tie->margin, 0, 1e-9);
  EXPECT_EQ(InterpolationIdentification::score(PointCurve::identity(), straight).size(), 4u);
}
