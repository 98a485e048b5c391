/*
 * Exercises the smoothing primitives first, then the chooser built on top of them. loess makes a
 * weighted local fit over an odd window, and the resamplers change the number of points.
 * NoiseAwareSmoothing tries loess windows and keeps the widest whose root-mean-square change stays
 * within the noise; its residual and reachedWindowLimit tell a caller how the search ended.
 */
#include "main/curves/MeasurementSmoothing.hpp"
#include "main/curves/NoiseAwareSmoothing.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tool::MeasurementSmoothing;
using tool::NoiseAwareSmoothing;

TEST(MeasurementSmoothing, LoessWindowsShrinkAtTheEnds) {
  // A window of 3 reaches one step each way, where the weight has already fallen to 0, so even the
  // spike comes back unchanged.
  EXPECT_EQ(MeasurementSmoothing::loess({0, 0, 10, 0, 0}, 3), (std::vector<double>{0, 0, 10, 0, 0}));
  EXPECT_EQ(MeasurementSmoothing::loess({1, 5}, 9), (std::vector<double>{1, 5}));
  std::vector<double> spike = {0, 0, 0, 0, 8, 0, 0, 0, 0};
  auto out = MeasurementSmoothing::loess(spike, 5);
  // With window 5 the half-width is 2, so a neighbour one step away weighs (1 - (1/2)^3)^3 and one
  // two steps away weighs 0. The spike of 8 becomes about 3.42 and its neighbours about 2.29.
  const double w = 0.669921875;  // (1 - 1/8)^3
  EXPECT_EQ(out[1], 0);          // w = 3 there: only itself
  EXPECT_DOUBLE_EQ(out[3], w * 8 / (1 + 2 * w));
  EXPECT_DOUBLE_EQ(out[4], 8 / (1 + 2 * w));
  EXPECT_EQ(out[0], 0);
}

TEST(MeasurementSmoothing, ResamplersAndBlocks) {
  EXPECT_EQ(MeasurementSmoothing::linearResample({0, 1, 3}, {0, 2, 6}, 4), (std::vector<double>{0, 2, 4, 6}));
  EXPECT_THROW(MeasurementSmoothing::linearResample({0}, {0}, 4), std::invalid_argument);
  EXPECT_EQ(MeasurementSmoothing::boxDesample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3), (std::vector<double>{2, 5, 8}));
  EXPECT_EQ(MeasurementSmoothing::boxDesample({1, 2}, 1), (std::vector<double>{1, 2}));
  EXPECT_EQ(MeasurementSmoothing::pchipResample({0.5}, {3}, 3), (std::vector<double>{3, 3, 3}));
  // Monotone data: no overshoot between knots.
  std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 0.1, 0.9, 1, 1};
  auto dense = MeasurementSmoothing::pchipResample(x, y, 401);
  for (std::size_t i = 1; i < dense.size(); ++i) {
    EXPECT_GE(dense[i], dense[i - 1] - 1e-12);
    EXPECT_LE(dense[i], 1 + 1e-12);
  }
}

TEST(MeasurementSmoothing, SplineBlockSizes) {
  std::vector<double> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back(i);
  // A straight ramp survives block-then-PCHIP at any block size.
  for (double percent : {4.9, 1.5}) {
    auto out = MeasurementSmoothing::splineSmooth(ramp, percent, 40);
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(out[i], i, 1e-9) << percent;
  }
  // Input this short comes back as it is, so the result holds 3 values even though 10 were asked
  // for.
  EXPECT_EQ(MeasurementSmoothing::splineSmooth({1, 2, 3}, 4, 10), (std::vector<double>{1, 2, 3}));
  EXPECT_THROW(MeasurementSmoothing::splineSmooth(ramp, std::nan(""), 10), std::invalid_argument);
  EXPECT_EQ(MeasurementSmoothing::smoothChannel({0, 1}, {0, 1}, 5, 4, 256).size(), 256u);
}

TEST(NoiseAwareSmoothing, WidestWindows) {
  struct Case { std::int64_t steps, widest; };
  // The table fits a quarter of the steps, lowered to an odd number and held between 5 and 21: 40
  // gives 10, then 9; 100 gives 25, then 21.
  for (Case c : {Case{11, 5}, Case{21, 5}, Case{28, 7}, Case{40, 9}, Case{44, 11}, Case{100, 21}, Case{500, 21}})
    EXPECT_EQ(NoiseAwareSmoothing::widestWindow(c.steps), c.widest) << c.steps;
}

TEST(NoiseAwareSmoothing, ChoosesTheWidestWindowWithinTheNoise) {
  std::vector<double> wavy;
  for (int i = 0; i < 51; ++i) wavy.push_back(95 - 80 * i / 50.0 + (i % 2 ? 0.3 : -0.3));
  auto noisy = NoiseAwareSmoothing::smooth(wavy, 1.0);
  EXPECT_EQ(noisy.window, 11);
  EXPECT_TRUE(noisy.reachedWindowLimit);
  EXPECT_TRUE(noisy.didSmooth());
  auto quiet = NoiseAwareSmoothing::smooth(wavy, 0.01);
  EXPECT_EQ(quiet.window, 1);
  EXPECT_EQ(quiet.values, wavy);
  // A refused window still reports how far it would have moved the readings, so residual can
  // exceed the noise level while the values are untouched.
  EXPECT_GT(quiet.residual, 0.01);
  EXPECT_EQ(quiet.summary().rfind("No smoothing was applied: even the narrowest window would have moved the readings "
                                  "by ", 0), 0u);
  // A residual exactly at the noise level is accepted; wider windows bend a
  // hinge more and so stop there.
  std::vector<double> hinge;
  for (int i = 0; i < 51; ++i) hinge.push_back(i < 25 ? 0.0 : (i - 25) * 4.0);
  const double atFive = NoiseAwareSmoothing::rootMeanSquareDifference(hinge, MeasurementSmoothing::loess(hinge, 5));
  auto exact = NoiseAwareSmoothing::smooth(hinge, atFive);
  EXPECT_EQ(exact.window, 5);
  EXPECT_FALSE(exact.reachedWindowLimit);
  EXPECT_EQ(noisy.summary().rfind("Smoothed over 11 steps, which moved the readings by ", 0), 0u);
}

TEST(NoiseAwareSmoothing, NotAttemptedSaysSoWithoutClaimingAWindow) {
  // Four readings are too few, and a noise level of 0 allows no movement. Both skip the search,
  // and residual 0 sets them apart from a search that found no window.
  for (auto result : {NoiseAwareSmoothing::smooth({1, 2, 3, 4}, 1.0), NoiseAwareSmoothing::smooth({1, 2, 3, 4, 5}, 0)}) {
    EXPECT_EQ(result.window, 1);
    EXPECT_EQ(result.residual, 0);
    EXPECT_FALSE(result.reachedWindowLimit);
    EXPECT_EQ(result.summary().find("narrowest window"), std::string::npos);
  }
  EXPECT_EQ(NoiseAwareSmoothing::rootMeanSquareDifference({}, {}), 0);
  EXPECT_EQ(NoiseAwareSmoothing::rootMeanSquareDifference({1}, {1, 2}), 0);
}
