/*
 * Checks how a measured chart becomes overlapping ink curves. Interleaved measurements are
 * separated into one ramp per ink and limited, the limited ramps give the cross-over points, and
 * the first-generation partition turns gray values and overlaps into raw and balanced curves.
 * Cross-overs and gray values are listed from the darkest ink to the lightest, whereas the
 * partitioned inks come out lightest first. The partition's inputs are plain fields, so a changed
 * input shows in the curves after update is called.
 */
#include "VelinorApp/CurveMath/AutoCrossOverCalculation.hpp"
#include "VelinorApp/CurveMath/InkLimits.hpp"
#include "VelinorApp/CurveMath/v1FinalPartition.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace app;

namespace {

// Builds the limiter from no measurements and then sets its output directly, so the cross-over
// tests depend on known ramps and not on the limiting.
std::shared_ptr<ColorInkLimiter> limiterWith(std::vector<double> l) {
  auto limiter = std::make_shared<ColorInkLimiter>(std::vector<shared::CIELab>{}, 0);
  limiter->outputLimitedLabL = std::move(l);
  return limiter;
}

std::vector<double> fallingFrom(double top, double step, int count) {
  std::vector<double> v;
  for (int j = 0; j < count; ++j) v.push_back(top - step * j);
  return v;
}

double sumAt(const std::vector<std::vector<double>>& curves, std::size_t i) {
  double s = 0;
  for (const auto& c : curves) s += c[i];
  return s;
}

}  // namespace

TEST(InkLimits, SeparatesInterleavedRamps) {
  // The chart is stored row by row, with one patch of each ink per row. Ink 0 falls by 1 per row,
  // ink 1 by 2 and ink 2 by 3, so a mixed-up ink would show in its slope.
  std::vector<shared::CIELab> chart;
  for (int row = 0; row < 21; ++row)
    for (int ink = 0; ink < 3; ++ink) chart.emplace_back(95 - row * (ink + 1), ink, -ink);
  chart.emplace_back(1, 1, 1);  // a 64th measurement is ignored
  const InkLimits limits(chart);
  ASSERT_EQ(limits.separatedInkMeasurements.size(), 3u);
  ASSERT_EQ(limits.limitedInks.size(), 3u);
  for (int ink = 0; ink < 3; ++ink) {
    const auto& ramp = limits.separatedInkMeasurements[ink];
    ASSERT_EQ(ramp.size(), 101u);
    // The 101 samples are spaced by 1/101 of the ramp, so the last one stops just short of the
    // last patch: ink 2 ends at 95 - 60 * 100 / 101 = 35.6, not at 35.
    EXPECT_EQ(ramp.front().L, 95);
    // A straight ramp stays straight through the smoothing and the spline.
    for (std::size_t k = 0; k < 101; ++k) EXPECT_NEAR(ramp[k].L, 95 - (ink + 1) * 20 * (k / 101.0), 1e-9);
    EXPECT_EQ(ramp[50].a, ink);
    EXPECT_EQ(limits.limitedInks[ink]->limit, 100);
    EXPECT_EQ(limits.limitedInks[ink]->outputLimitedLabL.size(), 101u);
  }
  // One ink needs 21 patches; with fewer there is no complete ramp and nothing is returned.
  EXPECT_TRUE(separateInkMeasurements(std::vector<shared::CIELab>(20)).empty());
  EXPECT_TRUE(InkLimits({}).limitedInks.empty());
  EXPECT_TRUE(InkLimits(std::vector<shared::CIELab>(5)).limitedInks.empty());
  // The ends are kept as they are, and each inner value is the mean of itself and its neighbours:
  // (0 + 3 + 6) / 3 = 3 and (3 + 6 + 0) / 3 = 3.
  EXPECT_EQ(threePointAverage({0, 3, 6, 0}), (std::vector<double>{0, 3, 3, 0}));
  EXPECT_EQ(threePointAverage({4, 8}), (std::vector<double>{4, 8}));
}

TEST(AutoCrossOverCalculation, ChainOfPositions) {
  auto limits = std::make_shared<InkLimits>(std::vector<shared::CIELab>{});
  limits->limitedInks = {limiterWith(fallingFrom(95, 0.9, 101))};
  const AutoCrossOverCalculation one(limits);
  // The darkest ink has no darker one to meet, so its point is fixed at 100.
  EXPECT_EQ(one.crossOverPoints, std::vector<double>{100});
  EXPECT_EQ(one.limitArraysForGraphs.size(), 1u);

  // Ink 1 ends at 50: ink 0 is there at 50 percent. Ink 2 ends where ink 1 is
  // at 40 percent of its ramp: 20.
  std::vector<double> ink1 = fallingFrom(80, 0.3, 101);
  ink1.back() = 50;
  limits->limitedInks.push_back(limiterWith(ink1));
  // The end value is what places this ink, so two values are enough. It equals sample 40 of ink 1,
  // an L of 68.
  limits->limitedInks.push_back(limiterWith({90, ink1[40]}));
  const AutoCrossOverCalculation three(limits);
  ASSERT_EQ(three.crossOverPoints.size(), 3u);
  EXPECT_NEAR(three.crossOverPoints[1], 50, 1e-9);
  // Positions are chained: 40 percent along a ramp that itself reaches up to 50 gives 0.40 * 50 =
  // 20.
  EXPECT_NEAR(three.crossOverPoints[2], 20, 1e-9);
  // Both sides are shared pointers, so this checks that the calculation keeps the same object and
  // not a copy.
  EXPECT_EQ(three.inkLimitArray, limits);

  // A darker ink with fewer than two values counts as 100.
  limits->limitedInks = {limiterWith({40}), limiterWith({90, 70})};
  EXPECT_EQ(AutoCrossOverCalculation(limits).crossOverPoints, (std::vector<double>{100, 100}));
  limits->limitedInks = {};
  // Even without inks there is one point, so the result is not empty.
  EXPECT_EQ(AutoCrossOverCalculation(limits).crossOverPoints, std::vector<double>{100});
}

TEST(AutoCrossOverCalculation, BracketingSegments) {
  using T = std::tuple<std::size_t, double, double>;
  // The result is the segment index, then its lower and its upper value. Targets outside the ramp
  // use the nearest end segment, as with 95 and 40, and a target equal to an inner knot, as with
  // 70, belongs to the earlier segment. A single value forms no segment and gives zeros.
  EXPECT_EQ(bracketingSegment({90, 70, 50}, 80), (T{0, 70, 90}));
  EXPECT_EQ(bracketingSegment({90, 70, 50}, 95), (T{0, 70, 90}));
  EXPECT_EQ(bracketingSegment({90, 70, 50}, 40), (T{1, 50, 70}));
  EXPECT_EQ(bracketingSegment({90, 70, 50}, 60), (T{1, 50, 70}));
  EXPECT_EQ(bracketingSegment({90, 70, 50}, 70), (T{0, 70, 90}));
  EXPECT_EQ(bracketingSegment({90}, 70), (T{0, 0, 0}));
}

TEST(FirstGenerationPartition, DefaultIsOneRisingInk) {
  const v1FinalPartition partition;
  ASSERT_EQ(partition.rawPartitionedInks.size(), 1u);
  const auto& ink = partition.rawPartitionedInks[0];
  EXPECT_EQ(ink.xInputs[0], 0);
  EXPECT_EQ(ink.xInputs[1], 20);
  EXPECT_EQ(ink.xInputs[2], 55.000000000000007);  // 0 + 0.55 * 100, as computed
  // The rising knots lie on a power curve with exponent 1.6, here at 20 and 55 percent of the way
  // to the peak.
  EXPECT_EQ(ink.yInputs[1], 100 * std::pow(0.2, 1.6));
  EXPECT_EQ(ink.yInputs[2], 100 * std::pow(0.55, 1.6));
  EXPECT_EQ(ink.xInputs[3], 100);
  EXPECT_EQ(ink.xInputs[4], 0);  // no fall
  ASSERT_EQ(partition.rawPartitionedQuadCurves[0].size(), 100u);
  // A single ink has nothing to be balanced against and must pass through unchanged.
  EXPECT_EQ(partition.balancedPartitionedQuadCurves, partition.rawPartitionedQuadCurves);
  const auto& curve = partition.rawPartitionedQuadCurves[0];
  EXPECT_EQ(curve[0], 0);
  for (std::size_t i = 1; i < 100; ++i) EXPECT_GE(curve[i], curve[i - 1] - 1e-9) << i;
  // The samples stand for tones 0 to 99, so the last one stays a little below the peak at 100.
  EXPECT_GT(curve[99], 90);
}

TEST(FirstGenerationPartition, TwoKnotInks) {
  v1FinalPartition partition;
  partition.grayValueArray = {100, 50};
  partition.overlaps = {0, 0.2};
  partition.endingOverlaps = {0, 0.1};
  partition.update();
  ASSERT_EQ(partition.rawPartitionedInks.size(), 2u);
  // The lighter ink uses the second entry of each input list, since those lists start with the
  // darkest. It peaks at its own gray value and ends where the next darker ink peaks.
  const auto& light = partition.rawPartitionedInks[0];
  EXPECT_EQ(light.start, 0);
  EXPECT_EQ(light.max, 50);
  EXPECT_EQ(light.end, 100);
  EXPECT_EQ(light.startingOverlap, 0.2);
  EXPECT_EQ(light.endingOverlap, 0.1);
  // The ending overlap carries the fall beyond tone 100, although the curves still have 100
  // samples.
  EXPECT_EQ(light.xInputs[8], 110);
  const auto& dark = partition.rawPartitionedInks[1];
  EXPECT_EQ(dark.xInputs[0], 50);
  // The darker ink starts at the lighter one's peak, so it must be exactly zero before tone 50.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(partition.rawPartitionedQuadCurves[1][i], 0) << i;
  EXPECT_GT(partition.rawPartitionedQuadCurves[1][80], 0);
  for (const auto& c : partition.rawPartitionedQuadCurves) EXPECT_EQ(c.size(), 100u);
  // Balanced: where both inks are present they add up to the tone value
  // (before the three-point smoothing, which keeps straight sums straight).
  for (std::size_t i = 52; i < 98; ++i) EXPECT_NEAR(sumAt(partition.balancedPartitionedQuadCurves, i), i, 2) << i;
}

TEST(FirstGenerationPartition, EqualCrossOversStillDrawTheLighterInk) {
  v1FinalPartition partition;
  partition.grayValueArray = {100, 60, 60};
  partition.overlaps = {0, 0, 0};
  partition.endingOverlaps = {0, 0, 0};
  partition.update();
  ASSERT_EQ(partition.rawPartitionedQuadCurves.size(), 3u);
  const auto& equal = partition.rawPartitionedQuadCurves[1];  // start 60, peak 60, next 100
  // A start equal to the peak leaves a rise of zero width, where dividing by that width would give
  // NaN or infinity.
  for (double v : equal) EXPECT_TRUE(std::isfinite(v));
  const auto& lightest = partition.rawPartitionedQuadCurves[0];  // start 0, peak 60, next 60
  EXPECT_GT(lightest[50], 0);
  EXPECT_NEAR(lightest[59], 60, 2);
}

TEST(FirstGenerationPartition, HermiteCurves) {
  v1FinalPartition partition;
  partition.useHermite = true;
  partition.grayValueArray = {100, 60};
  partition.overlaps = {0, 0};
  partition.endingOverlaps = {0.5, 0.5};
  partition.update();
  const auto& light = partition.rawPartitionedQuadCurves[0];
  const auto& dark = partition.rawPartitionedQuadCurves[1];
  EXPECT_EQ(light[0], 0);
  // Tone 30 is halfway to the peak at 60, so t is 0.5 and 60 * t * t * (3 - 2 * t) is 30.
  EXPECT_EQ(light[30], 60 * 0.25 * (3 - 1));  // smoothstep halfway
  EXPECT_EQ(light[60], 60);
  // The fall reaches zero at v, here 52.5 past the peak. Tone 99 is 39 past it, which leaves about
  // 0.257 of the way and, with the power of 1.5, a value of about 7.8.
  EXPECT_EQ(light[99], 60 * std::pow(1 - 39 / 52.5, 1.5));  // v = 112.5
  EXPECT_EQ(dark[60], 0);
  EXPECT_GT(dark[99], 90);
  EXPECT_LT(dark[99], 100);

  partition.isDN = true;
  partition.update();
  // With isDN set the fall is longer, 65 instead of 52.5, so more ink is left at tone 99: about
  // 15.2.
  EXPECT_EQ(partition.rawPartitionedQuadCurves[0][99], 60 * std::pow(1 - 39 / 65.0, 1.5));  // v = 125

  partition.hermitePower = 0;
  partition.update();
  // A power of 0 would keep the ink at full strength up to the end, so 0.1 is used as the lowest
  // power.
  EXPECT_EQ(partition.rawPartitionedQuadCurves[0][99], 60 * std::pow(1 - 39 / 65.0, 0.1));
}

TEST(FirstGenerationPartition, BalancingAndSmoothing) {
  // The averaging comes before the cut at zero: (5 - 9 + 0) / 3 is negative and becomes 0. Cutting
  // first would have given 5 / 3.
  EXPECT_EQ(smoothedNonNegative({5, -9, 0, 2}), (std::vector<double>{5, 0, 0, 2}));
  const v1BalancedInks zeros({{0, 0, 0, 0}, {0, 0, 0, 0}});
  // Where no ink is present the sum is zero, and the balancing must give 0 there and not NaN.
  for (const auto& c : zeros.balancedInkArrays)
    for (double v : c) EXPECT_EQ(v, 0);
  const v1BalancedInks two({{0, 1, 1, 1}, {0, 1, 3, 5}});
  EXPECT_EQ(two.inkSum, (std::vector<double>{0, 2, 4, 6}));
  // The difference is the tone index minus the sum of the inks: at index 3 it is 3 - 6 = -3.
  EXPECT_EQ(two.inkDif, (std::vector<double>{0, -1, -2, -3}));
  // Lists of unequal length give an empty result instead of a partial one; the same holds for the
  // slope partitions and for the whole partition below.
  EXPECT_EQ(inkSums({{1, 2}, {1}}), std::vector<double>{});
  EXPECT_TRUE(slopePartitions({100, 50}, {0}, {0, 0}).empty());
  v1FinalPartition shortLists;
  shortLists.grayValueArray = {100, 50, 20};
  shortLists.update();
  EXPECT_TRUE(shortLists.rawPartitionedQuadCurves.empty());
}
