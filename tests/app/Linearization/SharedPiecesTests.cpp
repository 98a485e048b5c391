/*
 * Checks small numeric helpers for ink linearization against worked values: nine lightness anchors
 * taken from a ramp, a floor search in ascending positions, an ink limit applied to measured Lab
 * points, and the recovery of step order from a chart read row by row. The ramp builders at the
 * top are linear, so an expected value can often be worked out from a short formula. The first
 * limiter test keeps one object and changes its limit step by step, so its later checks depend on
 * the calls before them.
 */
#include "VelinorApp/Common/BinarySearch.hpp"
#include "VelinorApp/CurveMath/ColorInkLimiter.hpp"
#include "VelinorApp/Linearization/ChartOrderDetection.hpp"
#include "VelinorApp/Linearization/TargetLightnessAnchors.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

namespace {

std::vector<double> linearFrom95To15() {
  std::vector<double> ramp;
  for (int k = 0; k < 256; ++k) ramp.push_back(95 + k * (15.0 - 95) / 255);
  return ramp;
}

// The tolerance is half a unit of the fourth decimal, the precision to which the expected anchors
// are written.
void expectAnchors(const std::array<double, 9>& actual, const std::array<double, 9>& expected) {
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(actual[k], expected[k], 5e-5) << "anchor " << k;
}

std::vector<shared::CIELab> rampOf(int count, double from, double step) {
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < count; ++i) lab.emplace_back(from + step * i, 0.5 * i, -0.25 * i);
  return lab;
}

}  // namespace

TEST(TargetLightnessAnchors, WorkedExamplesToFourDecimals) {
  auto ramp = linearFrom95To15();
  expectAnchors(targetLightnessAnchors(ramp),
                {95, 87.6663, 75.9494, 65.4747, 55, 38.162, 23.281, 17.705, 15});
  // Entry 127 was about 55.157. Lowering it to 55 moves the middle anchor from 55 to 53.75, and
  // anchors 1, 2, 3 and 5 move too, while 0, 6, 7 and 8 stay.
  ramp[127] = 55;
  const auto jumped = targetLightnessAnchors(ramp);
  EXPECT_EQ(jumped[4], 53.75);
  expectAnchors(jumped, {95, 87.3418, 75.3165, 64.5332, 53.75, 37.5526, 23.281, 17.705, 15});
}

TEST(TargetLightnessAnchors, FlatOneValueAndEmptyRampsFallByHundredths) {
  for (const std::vector<double>& ramp : {std::vector<double>{70}, std::vector<double>(40, 70.0)}) {
    const auto anchors = targetLightnessAnchors(ramp);
    // A ramp that does not fall still has to give strictly falling anchors: 70, 69.99 and so on
    // down to 69.92.
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(anchors[k], 70 - 0.01 * static_cast<double>(k), 1e-9);
  }
  const auto empty = targetLightnessAnchors({});
  EXPECT_EQ(empty[0], 0);
  EXPECT_NEAR(empty[8], -0.08, 1e-12);
  // NaN passes the comparisons without a crash.
  const auto withNaN = targetLightnessAnchors({std::nan(""), 20});
  EXPECT_TRUE(std::isnan(withNaN[0]));
}

// The result is the last position not above the value, held to the ends of the list. With
// positions 100/255 apart, 50 lies at 127.5 steps and gives 127, and 150 gives the last index,
// 255. An empty list also gives 0, so a caller must check for it separately.
TEST(BinarySearch, FloorIndexOverTheInputPositions) {
  std::vector<double> positions;
  for (int i = 0; i < 256; ++i) positions.push_back(i * (100.0 / 255));
  struct Case {
    double value;
    std::size_t index;
  };
  for (const Case& c : {Case{50, 127}, Case{-1, 0}, Case{0, 0}, Case{100.0 / 255 * 3, 3}, Case{99.9, 254},
                        Case{150, 255}, Case{positions[200], 200}})
    EXPECT_EQ(binarySearch(positions, c.value), c.index) << c.value;
  EXPECT_EQ(binarySearch({}, 5), 0u);
  EXPECT_EQ(binarySearch({0, 10, 20, 30, 40}, 25), 2u);
}

TEST(ColorInkLimiter, LimitCountsPointsAndNeverSamplesOne) {
  const auto lab = rampOf(101, 95, -0.8);  // 0 % ... 100 % ink
  ColorInkLimiter limiter(lab, 100);
  ASSERT_EQ(limiter.outputLimitedLabL.size(), 101u);
  ASSERT_EQ(limiter.ouputLimitedCIELab.size(), 101u);
  EXPECT_EQ(limiter.limitedLABValues.size(), 100u);  // 0 % ... 99 %
  EXPECT_EQ(limiter.outputLimitedLabL.front(), 95);
  // t = 100/101 of the kept 0 ... 99 % points: L* of 99 % ink · 100/101.
  EXPECT_NEAR(limiter.outputLimitedLabL.back(), 95 - 0.8 * 99 * 100.0 / 101, 1e-9);
  EXPECT_NEAR(limiter.ouputLimitedCIELab[50].a, 0.5 * 99 * 50.0 / 101, 1e-9);

  // The fraction is dropped for counting only: 50.9 keeps 50 points (0 to 49 %), while the stored
  // limit stays 50.9. The last output is about 56.19.
  limiter.setLimit(50.9);
  EXPECT_EQ(limiter.limit, 50.9);
  EXPECT_EQ(limiter.limitedLABValues.size(), 50u);
  EXPECT_NEAR(limiter.outputLimitedLabL.back(), 95 - 0.8 * 49 * 100.0 / 101, 1e-9);

  limiter.setLimit(150);
  EXPECT_EQ(limiter.limit, 100);
  EXPECT_EQ(limiter.limitedLABValues.size(), 100u);

  for (double off : {0.0, -3.0}) {
    limiter.setLimit(off);
    EXPECT_EQ(limiter.limit, 0);
    EXPECT_TRUE(limiter.outputLimitedLabL.empty());
    EXPECT_TRUE(limiter.ouputLimitedCIELab.empty());
    EXPECT_FALSE(limiter.limitXValues.empty());
  }
  limiter.setLimit(60);
  EXPECT_EQ(limiter.outputLimitedLabL.size(), 101u);
  // NaN must leave both the limit of 60 and its outputs as they were.
  limiter.setLimit(std::nan(""));
  EXPECT_EQ(limiter.limit, 60);
  EXPECT_EQ(limiter.outputLimitedLabL.size(), 101u);
}

TEST(ColorInkLimiter, LimitsKeepingFewerThanTwoPointsOrTooManyGiveNoOutput) {
  const auto lab = rampOf(21, 90, -3);
  // The first three limits keep 0, 1 and 1 points, too few to interpolate between; 22 asks for
  // more than the 21 points there are.
  for (double limit : {0.5, 1.0, 1.9, 22.0, std::nan(""), HUGE_VAL}) {
    ColorInkLimiter limiter(lab, limit);
    EXPECT_TRUE(limiter.outputLimitedLabL.empty()) << limit;
  }
  EXPECT_EQ(ColorInkLimiter(lab, 2).outputLimitedLabL.size(), 101u);
  EXPECT_EQ(ColorInkLimiter(lab, 21).outputLimitedLabL.size(), 101u);
}

TEST(ChartOrderDetection, FindsTheGridOfAWedgeReadRowByRow) {
  // 21 steps down the columns of a 7 × 3 grid, read row by row.
  std::vector<shared::CIELab> steps;
  for (int s = 0; s < 21; ++s) steps.emplace_back(95 - 4.0 * s, 0, 0);
  std::vector<shared::CIELab> read;
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 3; ++column) read.push_back(steps[static_cast<std::size_t>(column * 7 + row)]);
  // The readings begin with steps 0, 7, 14, 1, 8, 15, and the count found is the 7 rows of the
  // grid.
  ASSERT_EQ(detectedReplicateCount(read), std::optional<std::size_t>(7));
  EXPECT_EQ(deinterleaved(read, 7), steps);
  EXPECT_EQ(detectedReplicateCount(steps), std::nullopt);  // already in order
  EXPECT_EQ(detectedReplicateCount(std::vector<shared::CIELab>(steps.begin(), steps.begin() + 5)), std::nullopt);
  EXPECT_EQ(deinterleaved(steps, 4), steps);  // 21 is not divisible by 4
  EXPECT_EQ(deinterleaved(steps, 0), steps);
}
