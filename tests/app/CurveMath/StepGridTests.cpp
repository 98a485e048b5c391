/*
 * Covers resampling onto a grid of times k * step below 1, and the keyframes and array helpers
 * around it. Points are scaled to the 0 to 1 range, read as keyed values and sampled at each grid
 * time, linearly or by spline. The grid size depends on floating-point rounding, so several tests
 * compare exact counts and exact products. An unknown method is reported only through the log and
 * leaves the previous output in place, which is why LogCapture collects records here.
 */
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/Interpolate.hpp"
#include "VelinorApp/CurveMath/KeyframeSequence.hpp"
#include "platform/core/SystemLog.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace app;

namespace {

std::vector<double> unitXs(long n) { return normalizedToUnitRange(ramp(n, 0, 1)); }

// Collects log records for as long as it lives. The callback holds this, so the destructor has to
// remove it before records goes away; otherwise a later log call would write into a destroyed
// object.
struct LogCapture {
  std::vector<platform::LogRecord> records;
  LogCapture() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& r) { records.push_back(r); });
  }
  ~LogCapture() { platform::SystemLog::captureForTesting({}); }
};

}  // namespace

TEST(StepGrid, CountsFollowTheRoundedProductsForEveryNUpTo256) {
  // For these N the product N * (1.0 / N) rounds to just below 1, so one more time fits under the
  // end. N = 49 therefore gives 50 times instead of 49.
  const std::set<long> extra{49, 98, 103, 107, 161, 187, 196, 197, 206, 214, 237, 239, 249, 253};
  for (long n = 1; n <= 256; ++n) {
    const auto times = FWInterpolateD::gridTimes(1.0 / static_cast<double>(n));
    const std::size_t expected = static_cast<std::size_t>(n) + (extra.count(n) ? 1 : 0);
    ASSERT_EQ(times.size(), expected) << "N = " << n;
    // The times must be products, not a running sum, because added rounding errors would fail this
    // exact comparison.
    for (std::size_t k = 0; k < times.size(); ++k)
      ASSERT_EQ(times[k], static_cast<double>(k) * (1.0 / static_cast<double>(n))) << "N = " << n << ", k = " << k;
  }
  EXPECT_LT(FWInterpolateD::gridTimes(1.0 / 49).back(), 1.0);
}

TEST(StepGrid, LinearOn256PointsSamplesAtKOver256) {
  std::vector<double> ys;
  for (int i = 0; i < 256; ++i) ys.push_back(i * i);
  const auto out = FWInterpolateD::resample(unitXs(256), ys, 1.0 / 256, "Linear");
  ASSERT_EQ(out.size(), 256u);
  EXPECT_EQ(out[0], 0);
  for (int k = 0; k < 256; ++k) {
    // The keys sit at i / 255 and the samples at k / 256, so in units of keys the position is 255k
    // / 256. The last sample is at 254.0039, just past key 254, and so lies between the last two
    // values.
    const double x = 255.0 * k / 256;
    const int i = static_cast<int>(std::floor(x));
    const double expected = ys[i] + (ys[std::min(i + 1, 255)] - ys[i]) * (x - i);
    EXPECT_NEAR(out[k], expected, 1e-9) << k;
  }
  EXPECT_GT(out[255], ys[254]);
  EXPECT_LT(out[255], ys[255]);
}

TEST(StepGrid, GridSizesAndBadSteps) {
  const std::vector<double> xs = unitXs(5), ys{0, 1, 2, 3, 4};
  struct Case {
    double step;
    std::size_t count;
  };
  // Negative, zero and NaN steps give no samples. The size comes from the step alone and is the
  // same for both methods.
  for (const Case& c : {Case{1.0 / 101, 101}, Case{1.0 / 21, 21}, Case{1.0 / 49, 50}, Case{-0.01, 0}, Case{0, 0},
                        Case{std::nan(""), 0}}) {
    EXPECT_EQ(FWInterpolateD::resample(xs, ys, c.step, "Linear").size(), c.count) << c.step;
    EXPECT_EQ(FWInterpolateD::resample(xs, ys, c.step, "Spline").size(), c.count) << c.step;
  }
  // The sample at 49 * (1/49), just below 1, is the last key's value.
  EXPECT_NEAR(FWInterpolateD::resample(xs, ys, 1.0 / 49, "Linear").back(), 4, 1e-12);
}

TEST(StepGrid, EmptyPointsGiveZerosForEitherMethod) {
  for (const char* method : {"Linear", "Spline"}) {
    // Without any points the output keeps the length of the grid and is filled with zeros, so a
    // caller cannot tell missing data by an empty result.
    const auto out = FWInterpolateD::resample({}, {}, 1.0 / 256, method);
    EXPECT_EQ(out, std::vector<double>(256, 0.0)) << method;
  }
}

TEST(StepGrid, UnknownMethodLogsAndLeavesTheOutput) {
  LogCapture log;
  FWInterpolateD interpolation;
  interpolation.interpolationStepValue = 1.0 / 256;
  // Method names are case-sensitive: "linear" is unknown although "Linear" works.
  interpolation.interpolate(unitXs(3), {0, 1, 2}, "linear");
  EXPECT_TRUE(interpolation.outputArray.empty());
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].message, "Invalid Interpolation Type");

  // A value left from before shows that a failed call does not clear the output.
  interpolation.outputArray = {7};
  interpolation.interpolate(unitXs(3), {0, 1, 2}, "Cubic");
  EXPECT_EQ(interpolation.outputArray, std::vector<double>{7});
}

// The spline curve is ours to choose; these are the properties callers rely on.
TEST(StepGrid, SplineProperties) {
  // Keys on grid times come back exactly.
  const std::vector<double> ys{3, 9, -2, 5, 5, 40, 1, 0.5, 7};
  // Nine keys at multiples of 1/8 meet eight samples at the same times. Eighths are exact in
  // binary, which allows the exact comparison; the key at time 1 is never sampled.
  const auto onGrid = FWInterpolateD::resample(unitXs(9), ys, 1.0 / 8, "Spline");
  ASSERT_EQ(onGrid.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(onGrid[k], ys[k]) << k;

  // Flat stays flat, straight stays straight (also on uneven spacing).
  for (double v : FWInterpolateD::resample(unitXs(21), std::vector<double>(21, 42.5), 1.0 / 256, "Spline"))
    EXPECT_EQ(v, 42.5);
  const std::vector<double> uneven{0, 0.1, 0.15, 0.5, 0.9, 1};
  std::vector<double> line;
  for (double x : uneven) line.push_back(3 - 2 * x);
  const auto straight = FWInterpolateD::resample(uneven, line, 1.0 / 256, "Spline");
  for (std::size_t k = 0; k < straight.size(); ++k) EXPECT_NEAR(straight[k], 3 - 2 * (k / 256.0), 1e-12) << k;

  // Finite and bounded by the neighbourhood of a noisy ramp.
  std::vector<double> noisy;
  // The noise moves the ramp by at most 1.5, so the keys lie between 16.5 and 93.5. The bounds 10
  // and 100 leave the spline some room to overshoot, but not much.
  for (int i = 0; i < 21; ++i) noisy.push_back(95 - 4 * i + ((i % 3) - 1) * 1.5);
  for (double v : FWInterpolateD::resample(unitXs(21), noisy, 1.0 / 256, "Spline")) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 10);
    EXPECT_LT(v, 100);
  }
}

TEST(Keyframes, EndsSortingAndNoKeys) {
  KeyframeSequence none({}, {});
  EXPECT_FALSE(none.sample(0.5).has_value());

  // Unsorted keys are sorted by time; equal times keep their given order.
  KeyframeSequence keys({10, 30, 20, 25}, {0.0, 1.0, 0.5, 0.5});
  for (auto mode : {KeyframeSequence::InterpolationMode::linear, KeyframeSequence::InterpolationMode::spline}) {
    keys.setInterpolationMode(mode);
    EXPECT_EQ(keys.sample(-3), 10);
    EXPECT_EQ(keys.sample(0), 10);
    EXPECT_EQ(keys.sample(7), 30);
    EXPECT_EQ(keys.sample(0.5), 25);  // the later key of the two at 0.5
  }
  keys.setInterpolationMode(KeyframeSequence::InterpolationMode::linear);
  // The time 0.5 holds a jump: from the left the line runs towards 20, giving 15 at 0.25, and to
  // the right it starts from 25, giving 27.5 at 0.75.
  EXPECT_DOUBLE_EQ(*keys.sample(0.25), 15);
  EXPECT_DOUBLE_EQ(*keys.sample(0.75), 27.5);

  KeyframeSequence withNaN({1, 2, 3}, {0, std::nan(""), 1});
  // The key with the NaN time is dropped. Its value equals the midpoint of the other two, so it is
  // the count that proves the removal.
  EXPECT_EQ(withNaN.count(), 2u);
  EXPECT_DOUBLE_EQ(*withNaN.sample(0.5), 2);
}

TEST(ArrayHelpers, Table) {
  EXPECT_EQ(normalizedToUnitRange({}), std::vector<double>{});
  // Scaling uses the smallest and largest value, so the order of the input does not matter. A
  // single value has no range to divide by and comes back unchanged.
  EXPECT_EQ(normalizedToUnitRange({3, 1, 2}), (std::vector<double>{1, 0, 0.5}));
  EXPECT_EQ(normalizedToUnitRange({7}), std::vector<double>{7});
  EXPECT_EQ(normalizedBetweenEnds({2, 4, 6}), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(linearRamp(5, 0, 100), (std::vector<double>{0, 25, 50, 75, 100}));
  EXPECT_EQ(ramp(3, 1, 0.5), (std::vector<double>{1, 1.5, 2}));
  EXPECT_EQ(ramp(-2, 1, 0.5), std::vector<double>{});
  EXPECT_EQ(scaled({1, -2}, 1.5), (std::vector<double>{1.5, -3}));
  // The values stand at positions 2 and 4 of six outputs: the first is held before position 2,
  // position 3 gets the middle 5, and the last is held to the end.
  EXPECT_EQ(interpolatedAtPositions({0, 10}, {2, 4}, 6), (std::vector<double>{0, 0, 0, 5, 10, 10}));
  EXPECT_EQ(interpolatedAtPositions({0, 10}, {2}, 6), std::vector<double>{});

  std::vector<double> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(i);
  // The three weights slide along in steps of 2 and are not normalised: 0+1+2 = 3, 2+3+4 = 9, and
  // so on up to 6+7+8 = 21. A start at 8 would run past the end and is left out.
  EXPECT_EQ(desample(ten, {1, 1, 1}, 2), (std::vector<double>{3, 9, 15, 21}));
  // Input shorter than the weights is returned as it is, while a step of 0 gives nothing.
  EXPECT_EQ(desample({4, 5}, {1, 1, 1}, 2), (std::vector<double>{4, 5}));
  EXPECT_EQ(desample(ten, {1}, 0), std::vector<double>{});

  // NaN becomes 0 and so cannot pass through into the output.
  EXPECT_EQ(clippedToQuadRange(std::nan("")), 0);
  EXPECT_EQ(clippedToQuadRange(-1), 0);
  EXPECT_EQ(clippedToQuadRange(70000), 65535);
  EXPECT_EQ(clippedToQuadRange(12.5), 12.5);
}

TEST(Interpolate, SplineToOutputNAndLinearAtPositions) {
  Interpolate spline;
  spline.outputN = 21;
  std::vector<double> xs, ys;
  for (int i = 0; i < 51; ++i) {
    xs.push_back(i);
    ys.push_back(2 * i);
  }
  // Type 0 selects the spline and 1 the linear method. The samples lie at k / 21 of the range, so
  // the last one is about 95.24 and not 100.
  spline.interpolate(xs, ys, 0);
  ASSERT_EQ(spline.outputArray.size(), 21u);
  for (int k = 0; k < 21; ++k) EXPECT_NEAR(spline.outputArray[k], 100.0 * k / 21, 1e-9);

  Interpolate linear;
  linear.inputXs = {2, 4};
  linear.inputYs = {0, 10};
  linear.outputN = 6;
  linear.interpolate(linear.inputXs, linear.inputYs, 1);
  EXPECT_EQ(linear.outputArray, (std::vector<double>{0, 0, 0, 5, 10, 10}));

  LogCapture log;
  // Type 2 is unknown: it is logged, and the six values from the call before remain.
  linear.interpolate(linear.inputXs, linear.inputYs, 2);
  EXPECT_EQ(linear.outputArray.size(), 6u);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].message, "Invalid Interpolation Type");
}
