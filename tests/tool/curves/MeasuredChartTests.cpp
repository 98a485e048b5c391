/*
 * Checks how lightness readings are joined to the steps of a step-wedge chart and then summarised.
 * Readings arrive in two arrays, one value per printed patch or one per tonal step, and the array
 * whose length fits the chart decides the join. Only the per-patch join keeps the copies of a
 * step, which the noise figures need. Some cases build the steps by hand, so the statistics are
 * tested apart from the join.
 */
#include "main/curves/MeasuredChart.hpp"

#include <gtest/gtest.h>

#include <cmath>


using tool::MeasuredChart;
using tool::StepWedgeChart;

namespace {

// Per-patch readings for a chart: lightness from the step's input, plus an
// offset chosen per patch.
std::vector<double> readingsFor(const StepWedgeChart& chart, double (*offset)(const StepWedgeChart::Patch&)) {
  std::vector<double> values;
  // Values must follow the order of chart.patches, because the join matches them by position.
  // Without an offset, 0 percent reads 95, 50 percent 55 and 100 percent 15.
  for (const auto& patch : chart.patches) values.push_back(95 - 80 * patch.percent / 100 + offset(patch));
  return values;
}

}  // namespace

TEST(MeasuredChart, PerPatchJoinWinsWhenCountsMatch) {
  // Five steps in 2 copies plus 4 corners make 14, rounded up to the next full square.
  StepWedgeChart chart("C", 5, 2);  // 14 patches on 4 × 4 = 16 cells
  ASSERT_EQ(chart.patches.size(), 16u);
  auto perPatch = readingsFor(chart, [](const auto&) { return 0.0; });
  // Both arrays fit the chart here. Had the second been used, paper would read 1 instead of 95.
  auto measured = MeasuredChart::fromReadings(perPatch, {1, 2, 3, 4, 5}, chart);
  EXPECT_EQ(measured.join, MeasuredChart::Join::perPatch);
  ASSERT_EQ(measured.steps.size(), 5u);
  EXPECT_EQ(measured.steps.front().input, 0);
  EXPECT_EQ(measured.steps.back().input, 1);
  EXPECT_EQ(measured.paperLightness(), 95);
  EXPECT_EQ(measured.maxBlackLightness(), 15);
  EXPECT_EQ(measured.range(), 80);
  // Step 0 holds its centre patches and the four corner patches.
  EXPECT_EQ(measured.steps.front().readings.size(), chart.cellsCarrying(0).size() + 4);
  EXPECT_EQ(measured.replicateStandardDeviation(), std::nullopt);  // copies agree exactly
}

TEST(MeasuredChart, PerStepJoinAndItsReport) {
  StepWedgeChart chart("C", 5, 2);
  // Two readings cannot cover 16 patches, so the five step values are used.
  auto measured = MeasuredChart::fromReadings({1, 2}, {90, 70, 50, 30, 10}, chart);
  EXPECT_EQ(measured.join, MeasuredChart::Join::perStep);
  EXPECT_EQ(measured.noiseFloor(), std::nullopt);
  EXPECT_EQ(measured.replicateStandardDeviation(), std::nullopt);
  EXPECT_EQ(measured.report(),
            "Read 5 tonal values from 16 patches. Paper measured L* 90.0, full ink L* 10.0 — a range of 80.0. The "
            "file was already averaged, so there is no noise floor to report. Measuring each patch separately would "
            "give one.");
}

TEST(MeasuredChart, CountErrors) {
  StepWedgeChart chart("C", 11, 3);  // 37 → 7 × 7 = 49 patches
  try {
    // Neither 10 against 49 patches nor 9 against 11 steps fits, and the message quotes the
    // per-patch count.
    MeasuredChart::fromReadings(std::vector<double>(10, 50), std::vector<double>(9, 50), chart);
    FAIL();
  } catch (const MeasuredChart::ReadError& error) {
    EXPECT_EQ(error.kind(), MeasuredChart::ReadError::Kind::countMismatch);
    EXPECT_STREQ(error.what(),
                 "the file holds 10 readings, but this chart has 49 patches and 11 tonal values. Either the file is "
                 "from a different chart, or only part of the sheet was measured.");
  }
  // The count matches the chart's two steps, yet the join still refuses: three steps are the
  // minimum for a curve.
  EXPECT_THROW(MeasuredChart::joinPerStep({1, 2}, StepWedgeChart("two", 2, 1)), MeasuredChart::ReadError);
  try {
    MeasuredChart::joinPerStep({1, 2}, StepWedgeChart("two", 2, 1));
  } catch (const MeasuredChart::ReadError& error) {
    EXPECT_STREQ(error.what(), "only 2 tonal values could be recovered; a curve needs at least 3");
  }
}

TEST(MeasuredChart, MediansNoiseAndPooledDeviation) {
  EXPECT_EQ(MeasuredChart::median({}), 0);
  EXPECT_EQ(MeasuredChart::median({1, 2, 9}), 2);
  // An even count averages the middle pair.
  EXPECT_EQ(MeasuredChart::median({1, 2}), 1.5);

  using tool::StepReading;
  StepWedgeChart chart("C", 3, 2);
  // The last step has a single reading and so no spread. The noise mean covers the other two, (0.4
  // + 0.8) / 2 = 0.6; counting the third as zero would give 0.4.
  MeasuredChart measured(chart, MeasuredChart::Join::perPatch,
                         {StepReading{0, 0, 90.2, {90, 90.4}}, StepReading{1, 0.5, 50.4, {50, 50.8}},
                          StepReading{2, 1, 10, {10}}});
  auto noise = measured.noiseFloor();
  ASSERT_TRUE(noise);
  EXPECT_NEAR(noise->mean, 0.6, 1e-12);
  EXPECT_NEAR(noise->worst, 0.8, 1e-12);
  // Pooled: (0.08 + 0.32) / 2 degrees of freedom.
  EXPECT_NEAR(*measured.replicateStandardDeviation(), std::sqrt(0.2), 1e-12);
  // The range is 80.2, so the warning would need a spread above 4.01.
  EXPECT_EQ(measured.report().find("more than a twentieth"), std::string::npos);

  // A worst spread of exactly a twentieth of the range adds no warning; more does.
  MeasuredChart edge(chart, MeasuredChart::Join::perPatch,
                     {StepReading{0, 0, 90, {89, 91}}, StepReading{1, 0.5, 60, {60}}, StepReading{2, 1, 50, {50}}});
  // The range is 90 - 50 = 40, a twentieth is 2, and 89 to 91 spans exactly that.
  EXPECT_EQ(edge.report().find("more than a twentieth"), std::string::npos);
  // A spread of 2.1 passes the limit of 2.
  MeasuredChart over(chart, MeasuredChart::Join::perPatch,
                     {StepReading{0, 0, 90, {89, 91.1}}, StepReading{1, 0.5, 60, {60}}, StepReading{2, 1, 50, {50}}});
  EXPECT_NE(over.report().find("That worst case is more than a twentieth of the whole tonal range"),
            std::string::npos);
}

TEST(MeasuredChart, CornerReadingsMoveStepZero) {
  StepWedgeChart chart("C", 5, 2);
  auto perPatch = readingsFor(chart, [](const auto& patch) {
    return patch.role == StepWedgeChart::Role::corner ? 3.0 : 0.0;
  });
  // Step 0 sorts to 95, 95, 98, 98, 98, 98, so the median is 98 where a mean would give 97.
  auto measured = MeasuredChart::joinPerPatch(perPatch, chart);
  EXPECT_EQ(measured.steps.front().lightness, 98);  // 4 corners outnumber the 2 centre copies
}

