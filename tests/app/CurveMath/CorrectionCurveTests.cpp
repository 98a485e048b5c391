/*
 * Checks how a measured response and a target become a correction curve: for each target value,
 * the position on the measured line that reaches it, as a percentage of the whole range. Two
 * routes are held side by side, CorrectionCurve and PositiveCorrectionCurve, which agree on
 * ordinary input but differ in their fallbacks and in how they report no result.
 * SCTVCorrectionCurve feeds the first route with a rising response and its target. Channel
 * reversal and the policy that chooses the curve type are tested on their own at the end.
 */
#include "VelinorApp/CurveMath/CorrectionCurve.hpp"
#include "VelinorApp/CurveMath/CorrectionTypePolicy.hpp"
#include "VelinorApp/CurveMath/PositiveCorrectionCurve.hpp"
#include "VelinorApp/CurveMath/QuadInverting.hpp"
#include "VelinorApp/CurveMath/SCTVCorrectionCurve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace app;

namespace {

// value() throws when there is no curve, so this helper is for input that must give one; the
// missing results are tested directly below.
std::vector<double> correction(std::vector<double> measured, std::vector<double> target) {
  return CorrectionCurve(measured, target).correctionCurveArray.value();
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-12) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

PositiveCorrectionCurve positive(std::vector<double> measured, std::vector<double> target) {
  PositiveCorrectionCurve curve;
  curve.densitiesToCorrect = std::move(measured);
  curve.finalTargetArray = std::move(target);
  return curve;
}

}  // namespace

TEST(CorrectionCurve, HandCheckedLookups) {
  // 70 lies halfway between 80 and 60, so its position is 0.5 of 3 segments, or 16.67 percent; 50
  // lies at 1.5, or 50 percent.
  expectNear(correction({80, 60, 40, 20}, {80, 70, 50, 20}), {0, 100.0 / 6, 50, 100});
  // Targets outside the measured range extend the end segments without clamping: 85 gives -0.25 of
  // 3 segments and 15 gives 3.25. The first and last results are fixed at 0 and 100 all the same.
  expectNear(correction({80, 60, 40, 20}, {90, 85, 15, 10}), {0, -25.0 / 3, 325.0 / 3, 100});
  EXPECT_EQ(correction({1, 2, 3}, {5, 7}), (std::vector<double>{0, 100}));
  EXPECT_EQ(positive({1, 2, 3}, {5, 7}).buildCorrection(), (std::vector<double>{0, 100}));
}

TEST(CorrectionCurve, ReversedAndLevelResponsesGiveRisingCorrections) {
  // 60 then 64 is a reversal: pooled to 62, 62. A level run is reached at its
  // first step and passed at once, so the correction never steps back (it
  // neither reads 100 on the level segment nor jumps between segments).
  struct Case {
    std::vector<double> measured, target, expected;
  };
  // In the second case the response becomes 80, 62, 62, 40. Target 63 is 17/18 into the first
  // segment, 62 is reached at step 1, and 61 is 1/22 into the last segment, so the level stretch
  // between steps 1 and 2 is skipped.
  const Case cases[] = {
      {{80, 60, 60, 40}, {80, 61, 60, 59, 20}, {0, 95.0 / 3, 100.0 / 3, 205.0 / 3, 100}},
      {{80, 60, 64, 40}, {80, 63, 62, 61, 20}, {0, 100 * (17.0 / 18) / 3, 100.0 / 3, 100 * (2 + 1.0 / 22) / 3, 100}},
      // Rising (SCTV): 50 then 45 pooled to 47.5.
      {{0, 50, 45, 100}, {0, 47.5, 60, 100}, {0, 100.0 / 3, 100 * (2 + 12.5 / 52.5) / 3, 100}},
      // A level paper end: a target above it is reached with no ink at all.
      {{80, 80, 40}, {90, 85, 80, 60, 40}, {0, 0, 0, 75, 100}},
  };
  for (const auto& c : cases) {
    expectNear(correction(c.measured, c.target), c.expected, 1e-9);
    expectNear(positive(c.measured, c.target).buildCorrection(), c.expected, 1e-9);
  }
}

TEST(CorrectionCurve, FallbacksDifferBetweenTheTwoUsers) {
  // A response that never changes gives no position at all.
  EXPECT_EQ(correction({60, 60, 60}, {80, 59, 20}), (std::vector<double>{0, 100, 100}));
  // The positive route falls back to the step's own index over the measured segments, here 1 of 2,
  // instead of 100.
  EXPECT_EQ(positive({60, 60, 60}, {80, 59, 20}).buildCorrection()[1], 50);
  // Fewer than two measured values.
  EXPECT_EQ(correction({50}, {9, 8, 7, 6}), (std::vector<double>{0, 100, 100, 100}));
  // With one measured value the same fallback divides by 1, so steps 1 and 2 give 100 and 200; the
  // inner values are not limited to 100.
  EXPECT_EQ(positive({50}, {9, 8, 7, 6}).buildCorrection(), (std::vector<double>{0, 100, 200, 100}));
  EXPECT_EQ(correction({std::nan(""), std::nan("")}, {9, 8, 7}), (std::vector<double>{0, 100, 100}));
}

TEST(CorrectionCurve, NoResultWithoutInputsOrWithAShortTarget) {
  EXPECT_FALSE(CorrectionCurve(std::nullopt, std::vector<double>{1, 2}).correctionCurveArray);
  EXPECT_FALSE(CorrectionCurve(std::vector<double>{1, 2}, std::nullopt).correctionCurveArray);
  EXPECT_FALSE(CorrectionCurve(std::vector<double>{1, 2}, std::vector<double>{1}).correctionCurveArray);
  EXPECT_FALSE(CorrectionCurve(std::vector<double>{1, 2}, std::vector<double>{}).correctionCurveArray);
  // This route reports no result as an empty vector, where CorrectionCurve leaves an optional
  // unset.
  EXPECT_TRUE(positive({1, 2}, {1}).buildCorrection().empty());
}

TEST(CorrectionCurve, RisingResponsesUseTheBracketingSegment) {
  // The measured response rises (SCTV); the target falls from 100 to 0.
  const auto c = correction({0, 50, 80, 100}, {100, 200.0 / 3, 100.0 / 3, 0});
  // 66.67 lies between 50 and 80, at 1 + 16.67 / 30 = 1.556 of 3 segments, hence 51.85. Because
  // the target falls while the response rises, the later step gets the smaller result.
  EXPECT_NEAR(c[1], 51.851851851851855, 1e-9);
  EXPECT_NEAR(c[2], 22.222222222222221, 1e-9);
  // Inside the range the result is exact: the measured line at the result
  // position gives the target back.
  const std::vector<double> measured{0, 50, 80, 100};
  for (int i : {1, 2}) {
    const double position = c[i] * 3 / 100;
    // Both positions are below 3, so k + 1 stays inside the measured list.
    const int k = static_cast<int>(position);
    const double reached = measured[k] + (measured[k + 1] - measured[k]) * (position - k);
    EXPECT_NEAR(reached, i == 1 ? 200.0 / 3 : 100.0 / 3, 1e-9);
  }
}

TEST(PositiveCorrectionCurve, InterpolatesOnto256Steps) {
  PositiveCorrectionCurve curve;
  curve.measuredDensities = {90, 50, 10};
  const auto fine = curve.interpolatedDensities();
  ASSERT_EQ(fine.size(), 256u);
  EXPECT_EQ(fine[0], 90);
  // Step i reads position i * 2 / 256 on the two segments, so step 128 falls on the middle value.
  // Dividing by 256 rather than 255 means step 255 stops just short of the last value, at 10.3125
  // instead of 10.
  EXPECT_NEAR(fine[128], 50, 1e-12);
  EXPECT_NEAR(fine[255], 90 - 80 * 255.0 / 256, 1e-12);
}

TEST(SCTVCorrectionCurve, NeutralRampAndItsCorrection) {
  const auto sctv = SCTVCorrectionCurve::make(
      {shared::CIELab(95, 0, 0), shared::CIELab(70, 0, 0), shared::CIELab(45, 0, 0), shared::CIELab(20, 0, 0)});
  ASSERT_TRUE(sctv);
  expectNear(*sctv->sctvCurve, {0, 100.0 / 3, 200.0 / 3, 100});
  expectNear(*sctv->linearTarget, {100, 200.0 / 3, 100.0 / 3, 0});
  EXPECT_EQ(sctv->paperWhite, (std::array<double, 3>{95, 95, 95}));
  // The inner results fall while the ends stay at 0 and 100, as CorrectionCurve fixes them
  // whatever the direction of the target.
  expectNear(correction(*sctv->sctvCurve, *sctv->linearTarget), {0, 200.0 / 3, 100.0 / 3, 100}, 1e-9);

  const auto v = SCTVCorrectionCurve::vValues(shared::CIELab(50, 10, -20));
  EXPECT_DOUBLE_EQ(v[0], 50 + 116 * 10 / 500.0);
  EXPECT_DOUBLE_EQ(v[2], 50 + 116 * 20 / 200.0);
}

TEST(SCTVCorrectionCurve, NoObjectWithoutMeasurementsOrRange) {
  EXPECT_FALSE(SCTVCorrectionCurve::make({}));
  EXPECT_FALSE(SCTVCorrectionCurve::make({shared::CIELab(50, 0, 0)}));
  // The range is taken from the first patch to the last. These two are equal, so it is zero
  // although the middle patch differs.
  EXPECT_FALSE(SCTVCorrectionCurve::make({shared::CIELab(50, 1, 2), shared::CIELab(40, 0, 0), shared::CIELab(50, 1, 2)}));
}

TEST(QuadInverting, ReversesEveryChannel) {
  const QuadInverting inverted({{0, 10, 20}, {5}, {}});
  EXPECT_EQ(*inverted.output, (std::vector<std::vector<double>>{{20, 10, 0}, {5}, {}}));
}

TEST(CorrectionTypePolicy, NegativeUnlessCheckedFromEveryThread) {
  const CorrectionTypePolicy* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes to its own slot, and the slots are read after the joins, so the test itself
  // needs no lock. Equal addresses show that the threads share one policy object.
  for (auto& s : seen) threads.emplace_back([&s] { s = &CorrectionTypePolicy::current(); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, &CorrectionTypePolicy::current());
  const auto& policy = CorrectionTypePolicy::current();
  EXPECT_EQ(policy, (CorrectionTypePolicy{CorrectionTypePolicy::Kind::negativeUnlessChecked, true}));
  EXPECT_TRUE(policy.buildsNegative(false));
  EXPECT_FALSE(policy.buildsNegative(true));
  EXPECT_FALSE((CorrectionTypePolicy{CorrectionTypePolicy::Kind::positiveOnly, true}).buildsNegative(false));
}
