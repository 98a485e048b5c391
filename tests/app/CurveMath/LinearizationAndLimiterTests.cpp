/*
 * Checks the curve code on inputs whose results can be worked out by hand: index search, Lab
 * columns, ink limits, linearization, gamma and boost. The helpers supply a straight 256-value
 * curve and evenly spaced steps from 0 to 100, so an expected output is often the input itself or
 * a simple fraction of it. The limiters work in their constructors and show a refusal as an empty
 * result, while QuadGammaAdjustD and MainBoost take their fields first and are then run by a call.
 * Stretched curves are sampled at k / n, so they stop just short of the last kept value.
 */
#include "VelinorApp/Common/BinarySearch.hpp"
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/ColorInkLimiter.hpp"
#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "VelinorApp/CurveMath/MainBoost.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/SingleChannelCurveLimiter.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace app;

namespace {

// With the default top each step is 65535 / 255 = 257, so all values are whole numbers and the
// tests can compare them exactly.
std::vector<double> rising(double top = 65535) {
  std::vector<double> c;
  for (int i = 0; i < 256; ++i) c.push_back(top * i / 255);
  return c;
}

// Step k sits at k * 100 / 255, which puts step 127 at about 49.80 and step 128 at about 50.20.
std::vector<double> lookup256() { return ramp(256, 0, 100.0 / 255); }

v2BinaryLinearization linearization(std::vector<double> targets, bool forDN = false) {
  v2BinaryLinearization l;
  l.targetValues = std::move(targets);
  l.lookupTableIndices = lookup256();
  l.forDN = forDN;
  return l;
}

}  // namespace

TEST(BinarySearch, Table) {
  const std::vector<double> v{0, 10, 20, 30};
  struct Case {
    double value;
    std::size_t index;
  };
  // The result is the index of the last entry not above the value, so 25 gives 2 and 31 gives 3.
  // Values below the first entry also give 0, as do an empty vector and NaN below, so a 0 does not
  // prove that the value was in range.
  for (const Case& c : {Case{20, 2}, Case{25, 2}, Case{-5, 0}, Case{0, 0}, Case{31, 3}, Case{30, 3}, Case{0.5, 0}})
    EXPECT_EQ(binarySearch(v, c.value), c.index) << c.value;
  EXPECT_EQ(binarySearch({}, 4), 0u);
  EXPECT_EQ(binarySearch(v, std::nan("")), 0u);
}

TEST(LabColumns, RoundTrip) {
  const std::vector<shared::CIELab> lab{{95, 1, 2}, {50, -3, 4}};
  const auto columns = labColumns(lab);
  EXPECT_EQ(columns[0], (std::vector<double>{95, 50}));
  EXPECT_EQ(columns[2], (std::vector<double>{2, 4}));
  EXPECT_EQ(labValues(columns), lab);
  // Columns may differ in length: the longest one sets the number of Lab values, and missing
  // entries become 0.
  EXPECT_EQ(labValues({std::vector<double>{1, 2}, {5}, {}}), (std::vector<shared::CIELab>{{1, 5, 0}, {2, 0, 0}}));
}

TEST(ColorInkLimiter, KeepsTheLimitAndResamplesTo101) {
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 101; ++i) lab.emplace_back(95 - 0.7 * i, 0, 0);
  // A limit of 50.9 keeps 50 values, indices 0 to 49. Sampled at k / 101, the last output is 95 -
  // 34.3 * 100 / 101, about 61.04, and not the last kept value 60.7.
  const ColorInkLimiter limiter(lab, 50.9);
  EXPECT_EQ(limiter.limit, 50.9);
  ASSERT_EQ(limiter.outputLimitedLabL.size(), 101u);
  EXPECT_EQ(limiter.outputLimitedLabL.front(), 95);
  // The first 50 values, stretched: straight stays straight.
  for (std::size_t k = 0; k < 101; ++k) EXPECT_NEAR(limiter.outputLimitedLabL[k], 95 - 0.7 * 49 * (k / 101.0), 1e-9);
  for (double bad : {std::nan(""), -1.0, 102.0, 1e300}) EXPECT_TRUE(ColorInkLimiter(lab, bad).outputLimitedLabL.empty());
}

TEST(BinaryLinearization, HandCheckedTargets) {
  const std::vector<double> c = rising(), squares = [] {
    std::vector<double> s;
    for (int i = 0; i < 256; ++i) s.push_back(i * i);
    return s;
  }();
  const auto same = linearization(lookup256()).linearize({c, squares});
  EXPECT_EQ(same, (std::vector<std::vector<double>>{c, squares}));

  // Target 50 lies halfway between steps 127 and 128, so it gives the middle of 16129 and 16384,
  // which is 16256.5. Target 120 is above the table and takes the last value, while -1 follows the
  // slope of the first section down to -2.55.
  const auto out = linearization({50, 120, -1}).linearize({squares});
  ASSERT_EQ(out[0].size(), 256u);
  const double e = 127 * (100.0 / 255), f = 128 * (100.0 / 255);
  EXPECT_NEAR(out[0][0], (128.0 * 128 - 127.0 * 127) / (f - e) * (50 - e) + 127.0 * 127, 1e-9);
  EXPECT_EQ(out[0][1], 255.0 * 255);
  EXPECT_NEAR(out[0][2], -1 / (100.0 / 255), 1e-9);  // extrapolated below step 0
  EXPECT_EQ(out[0][3], 0);                           // no target: stays 0

  EXPECT_EQ(linearization({50}).linearize({std::vector<double>(256, 0.0)})[0][0], 0);
}

// With forDN set, the identity targets must still return the curve in its original order, so a
// reversal made on the way has to be undone.
TEST(BinaryLinearization, NegativesComeBackInTheirOrder) {
  const std::vector<double> c = rising();
  EXPECT_EQ(linearization(lookup256(), true).linearize({c})[0], c);
  // More targets than steps: still reversed back.
  std::vector<double> many = lookup256();
  // The 257th target repeats the top step, 100. The expected output still has 256 values, so the
  // extra target leaves no trace.
  many.push_back(100);
  EXPECT_EQ(linearization(many, true).linearize({c})[0], c);
}

TEST(BinaryLinearization, InputOutsideTheContractGivesNothing) {
  EXPECT_TRUE(linearization(lookup256()).linearize({}).empty());
  // One channel of the wrong length empties the whole result, including the valid channel next to
  // it.
  EXPECT_TRUE(linearization(lookup256()).linearize({rising(), {1, 2}}).empty());
  auto shortLookup = linearization(lookup256());
  shortLookup.lookupTableIndices.pop_back();
  EXPECT_TRUE(shortLookup.linearize({rising()}).empty());
}

TEST(CurveLimiter, StretchesTheKeptSteps) {
  std::vector<double> steps;
  for (int i = 0; i < 256; ++i) steps.push_back(i);
  // The high limit is exclusive: 0 to 128 keeps the values 0 to 127. Stretched over 256 samples,
  // the last one is 255 * 127 / 256, about 126.5.
  const CurveLimiter limiter({steps, steps}, 0, 128);
  ASSERT_TRUE(limiter.outputCurve);
  EXPECT_EQ(limiter.limitedSubrange->at(0).size(), 128u);
  for (int j = 0; j < 256; ++j) EXPECT_NEAR((*limiter.outputCurve)[1][j], j * 127.0 / 256, 1e-12) << j;

  const CurveLimiter middle({steps}, 100, 200);
  EXPECT_EQ((*middle.outputCurve)[0][0], 100);
  EXPECT_EQ(middle.limitXValues->size(), 100u);

  struct Case {
    long low, high;
  };
  // The limits must be in order and within 0 to 256. A refusal leaves both optionals empty, so
  // callers have to test them before reading.
  for (const Case& c : {Case{10, 5}, Case{0, 257}, Case{-1, 100}}) {
    const CurveLimiter refused({steps}, c.low, c.high);
    EXPECT_FALSE(refused.outputCurve) << c.low << " " << c.high;
    EXPECT_FALSE(refused.limitedSubrange);
  }
  EXPECT_FALSE(CurveLimiter({steps, {1, 2, 3}}, 0, 128).outputCurve);
}

TEST(SingleChannelCurveLimiter, HighLimits) {
  std::vector<double> steps;
  for (int i = 0; i < 256; ++i) steps.push_back(i);
  EXPECT_FALSE(SingleChannelCurveLimiter(steps, 300).outputCurve);
  // Limit 255 keeps the values 0 to 254, one fewer than the input, yet the output is stretched
  // back to 256.
  const SingleChannelCurveLimiter full(steps, 255);
  ASSERT_TRUE(full.outputCurve);
  EXPECT_EQ(full.limitedSubrange->size(), 255u);
  EXPECT_EQ(full.limitedSubrange->back(), 254);
  EXPECT_EQ(full.outputCurve->size(), 256u);
  EXPECT_FALSE(SingleChannelCurveLimiter({1, 2, 3}, 100).outputCurve);
  EXPECT_FALSE(SingleChannelCurveLimiter(steps, -4).outputCurve);
  // One kept step is refused and two are the smallest accepted number. With the values 0 and 1
  // kept, the last output is 255 / 256.
  EXPECT_FALSE(SingleChannelCurveLimiter(steps, 1).outputCurve);
  ASSERT_TRUE(SingleChannelCurveLimiter(steps, 2).outputCurve);
  EXPECT_NEAR(SingleChannelCurveLimiter(steps, 2).outputCurve->back(), 255.0 / 256, 1e-12);
}

TEST(QuadGammaAdjustD, GammaOneKeepsAndGammaBends) {
  const std::vector<std::vector<double>> channels{rising(), rising(30000)};
  QuadGammaAdjustD one(channels, 1);
  // The ramp has to be set before apply; the noRamp case below shows that output otherwise stays
  // empty.
  one.ramp = linearRamp(256, 0, 1);
  one.apply();
  ASSERT_TRUE(one.output);
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR((*one.output)[c][i], channels[c][i], 1e-6);

  QuadGammaAdjustD two(channels, 2);
  two.ramp = linearRamp(256, 0, 1);
  two.apply();
  // Gamma 2 acts as a square root on the 0 to 1 scale: index 64 becomes about 0.501 * 65535, near
  // 32832, while the top value does not move.
  EXPECT_NEAR((*two.output)[0][64], 65535 * std::sqrt(64.0 / 255), 1.0);
  EXPECT_EQ((*two.output)[0][255], 65535);

  QuadGammaAdjustD noRamp(channels, 1);
  noRamp.apply();
  EXPECT_FALSE(noRamp.output);
}

TEST(MainBoost, TablesAndChannelThree) {
  const std::vector<std::vector<double>> channels(4, rising());
  MainBoost zero(channels);
  // Channel 3 is multiplied by 1.5 even when the boost is 0, whereas channel 0 comes back
  // unchanged.
  zero.apply({0, 3}, 0);
  EXPECT_EQ((*zero.output)[0], channels[0]);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ((*zero.output)[3][i], channels[3][i] * 1.5);

  MainBoost hundred(channels);
  hundred.boost = 100;
  hundred.gammaAdjustedL();
  EXPECT_EQ(hundred.boostCalc, 0.25);
  EXPECT_EQ(hundred.inkSumBoost[0], 0);
  EXPECT_DOUBLE_EQ(hundred.inkSumBoost[255], 1);
  const auto all = hundred.boostInkSum();
  // Nothing here clips: the last value doubles past 65535.
  EXPECT_DOUBLE_EQ(all[2][255], 2 * 65535.0);

  // Index 3 raises the boost for the indices after it; unknown indices are skipped.
  MainBoost listed(channels);
  // Order matters: index 3 comes first and lifts the boost from 40 to 42.5, which channel 1 then
  // gets. Channel 0 is not listed and stays as it was.
  listed.apply({3, 1, 9, -1}, 40);
  MainBoost raised(channels);
  raised.boost = 40 * 1.0625;
  raised.gammaAdjustedL();
  EXPECT_EQ((*listed.output)[1], raised.boosted(channels[1]));
  EXPECT_EQ((*listed.output)[0], channels[0]);

  std::vector<double> longer(300, 10.0);
  // A 300-value channel comes back with 255 values, so the output length cannot be taken from the
  // input.
  EXPECT_EQ(MainBoost({longer}).boostInkSum()[0].size(), 255u);
}
