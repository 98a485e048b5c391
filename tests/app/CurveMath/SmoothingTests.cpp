/*
 * Pins the moving average, the channel-wise smoothing built on it and the block-mean spline
 * smoother with small worked inputs. QuadSmoothing turns its strength into a window of a quarter
 * of that number and gives each channel to the averager. v3SplineSmoother does its work in the
 * constructor: it averages blocks of samples, then draws a spline through the means at the
 * requested output length.
 */
#include "VelinorApp/CurveMath/GuassianWeightedMovingAverager.hpp"
#include "VelinorApp/CurveMath/QuadSmoothing.hpp"
#include "VelinorApp/CurveMath/v3SplineSmoother.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace app;

TEST(MovingAverage, HandCheckedValues) {
  // Window 4 reaches two samples each way. The expected numbers fit weights of (1 - u^3)^3, with u
  // the distance over the reach: 1 in the centre, 0.669921875 at distance one and 0 at distance
  // two, which add up to 2.33984375.
  const auto five = GuassianWeightedMovingAverager::average({0, 0, 10, 0, 0}, 4);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_NEAR(five[2], 10 / 2.33984375, 1e-15);
  EXPECT_NEAR(five[2], 4.273789649415693, 1e-12);
  EXPECT_EQ(five[0], 0);
  EXPECT_EQ(five[1], 0);
  EXPECT_EQ(five[3], 0);

  // Near the ends the reach shrinks to the samples available. Index 3 reaches three each way and
  // gives 10 / 3.482853, index 2 reaches only two and gives 6.69921875 / 2.33984375, and index 1
  // reaches one, where the neighbour weighs 0.
  const auto seven = GuassianWeightedMovingAverager::average({0, 0, 0, 10, 0, 0, 0}, 6);
  EXPECT_NEAR(seven[2], 2.863105, 1e-6);
  EXPECT_NEAR(seven[3], 2.871209, 1e-6);
  EXPECT_NEAR(seven[4], 2.863105, 1e-6);
  EXPECT_EQ(seven[1], 0);
  EXPECT_EQ(seven[5], 0);
}

TEST(MovingAverage, EndsRampsAndSmallWindowsStay) {
  const std::vector<double> ramp{0, 10, 20, 30, 40};
  // Symmetric weights leave a straight line as it is, so a ramp cannot reveal a wrong window size;
  // the bumpy values below do that.
  for (long w : {0L, 1L, 2L, 3L, 4L, 5L, 8L, 100L, -3L}) {
    const auto out = GuassianWeightedMovingAverager::average(ramp, w);
    for (std::size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(out[i], ramp[i], 1e-12) << w;
  }
  const std::vector<double> bumpy{5, 0, 9, 1, 7, 2};
  // A reach of 0 or 1 changes nothing, because the outermost samples weigh 0.
  for (long w : {1L, 2L, 3L}) EXPECT_EQ(GuassianWeightedMovingAverager::average(bumpy, w), bumpy) << w;
  // w and w + 1 share a half width when w is even.
  EXPECT_EQ(GuassianWeightedMovingAverager::average(bumpy, 4), GuassianWeightedMovingAverager::average(bumpy, 5));
  EXPECT_EQ(GuassianWeightedMovingAverager::average({}, 4), std::vector<double>{});
  EXPECT_EQ(GuassianWeightedMovingAverager::average({3}, 4), std::vector<double>{3});
}

TEST(QuadSmoothing, ActsAboveElevenWithAQuarterWindow) {
  const std::vector<std::vector<double>> curve{{0, 0, 10, 0, 0}, {1, 2, 3}};
  EXPECT_EQ(QuadSmoothing(curve, 11).smooth(), curve);
  EXPECT_EQ(QuadSmoothing(curve, 15).smooth(), curve);  // window 3 changes nothing
  // 16 / 4 gives window 4, the first one that changes a value. The three-value channel stays the
  // same because its middle sample can reach only one neighbour each way.
  QuadSmoothing sixteen(curve, 16);
  const auto out = sixteen.smooth();
  EXPECT_EQ(out, sixteen.smooth());  // reads only its input
  EXPECT_EQ(out[0], GuassianWeightedMovingAverager::average(curve[0], 4));
  EXPECT_EQ(out[1], curve[1]);
}

TEST(SplineSmoother, BlocksAndProperties) {
  // Constant input, factor 4: block means are the constant, so is the output.
  const v3SplineSmoother constant(std::vector<double>(256, 12.5), 4, 256);
  ASSERT_EQ(constant.smoothedValues.size(), 256u);
  for (double v : constant.smoothedValues) EXPECT_DOUBLE_EQ(v, 12.5);

  // Factor 3.5 weighs by 1/3.5, not by 1/3.
  const v3SplineSmoother fractional(std::vector<double>(30, 1.0), 3.5, 256);
  for (double v : fractional.smoothedValues) EXPECT_NEAR(v, 3 / 3.5, 1e-12);

  // 10 values, factor 3: blocks 0-2, 3-5, 6-8 (1, 4, 7), sample 9 ignored; the
  // spline runs through the block means at 0, 1/2 and 1 and stays straight.
  const v3SplineSmoother ten({0, 1, 2, 3, 4, 5, 6, 7, 8, 1000}, 3, 4);
  ASSERT_EQ(ten.smoothedValues.size(), 4u);
  EXPECT_NEAR(ten.smoothedValues[0], 1, 1e-12);
  EXPECT_NEAR(ten.smoothedValues[1], 2.5, 1e-12);
  EXPECT_NEAR(ten.smoothedValues[2], 4, 1e-12);
  EXPECT_NEAR(ten.smoothedValues[3], 5.5, 1e-12);

  // Shorter than the factor: the two values unchanged, splined through.
  const v3SplineSmoother two({10, 20}, 3, 2);
  // The two outputs are sampled at 0 and 1/2, hence 10 and 15; the end value 20 is not reached.
  EXPECT_EQ(two.smoothedValues, (std::vector<double>{10, 15}));

  // A single block gives a flat output.
  const v3SplineSmoother single({2, 4, 6}, 3, 8);
  for (double v : single.smoothedValues) EXPECT_DOUBLE_EQ(v, 4);

  // Empty input still gives a full-length output of zeros, unlike a refused factor, which gives no
  // values at all.
  EXPECT_EQ(v3SplineSmoother({}, 3, 256).smoothedValues, std::vector<double>(256, 0.0));
}

TEST(SplineSmoother, RefusesBadFactors) {
  // A factor must be finite, at least 1 and not absurdly large. The input stays readable after a
  // refusal, so only smoothedValues shows it.
  for (double f : {-1.0, 0.0, 0.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    const v3SplineSmoother s({1, 2, 3, 4, 5, 6}, f, 256);
    EXPECT_TRUE(s.smoothedValues.empty()) << f;
    EXPECT_EQ(s.inputArrayToSmooth.size(), 6u);
  }
}
