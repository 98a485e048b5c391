/*
 * Scores synthetic verification wedges against tolerance rows and checks the verdict and its
 * wording. A score weighs the tone error, the change in paper-to-ink range if an earlier range is
 * given, and the scatter between copies, which sets the smallest shift the sheet can show. The
 * wedge helper varies these three separately, so a test can provoke one cause at a time.
 */
#include "main/curves/VerificationScorer.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tool::MeasuredChart;
using tool::ProcessTolerance;
using tool::StepWedgeChart;
using tool::VerificationOutcome;
using tool::VerificationScorer;

namespace {

// A verification wedge with a linear response of the given range, its tone
// pushed off aim at the middle step, and replicate copies spread by ±spread.
MeasuredChart wedge(double range, double midOffset, double spread) {
  // Lowering step 6 darkens that tone while the ends, and so the range, stay put. The spread goes
  // by id parity, so copies of a step disagree when their ids differ in parity.
  auto chart = StepWedgeChart::verification("V");
  std::vector<double> perPatch;
  for (const auto& patch : chart.patches) {
    const double x = patch.percent / 100;
    double lightness = 95 - range * x;
    if (patch.stepIndex == 6) lightness -= midOffset;
    perPatch.push_back(lightness + (patch.id % 2 ? spread : -spread));
  }
  return MeasuredChart::joinPerPatch(perPatch, chart);
}

}  // namespace

TEST(ProcessTolerance, RowsByProcessName) {
  struct Case { std::optional<std::string> name; const ProcessTolerance* row; };
  // Matching ignores case and finds a process word inside a longer name. A name that mentions both
  // salt and cyanotype gets the cyanotype row, and an empty or absent name falls back to unknown.
  const Case cases[] = {
      {"Pt/Pd on cotton rag", &ProcessTolerance::platinumPalladium()},
      {"PLATINUM", &ProcessTolerance::platinumPalladium()},
      {"Ziatype", &ProcessTolerance::platinumPalladium()},
      {"Platinum and Palladium", &ProcessTolerance::platinumPalladium()},
      {"Cyanotype II", &ProcessTolerance::cyanotype()},
      {"Kallitype", &ProcessTolerance::silver()},
      {"Carbro", &ProcessTolerance::carbon()},
      {"Salt print over cyanotype", &ProcessTolerance::cyanotype()},
      {"", &ProcessTolerance::unknown()},
      {std::nullopt, &ProcessTolerance::unknown()},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessTolerance::forProcess(c.name), *c.row) << c.name.value_or("none");
  EXPECT_EQ(ProcessTolerance::table().size(), 5u);
  EXPECT_EQ(ProcessTolerance::cyanotype().summary(),
            "Cyanotype: warn past 2.5 L* of tone error, fail past 5.0; warn on losing 4.0 L* of range, fail past "
            "8.0. (a starting point chosen by reasoning about the process, not yet confirmed by field data)");
}

TEST(VerificationOutcome, SeverityAndNames) {
  // Inconclusive ranks between warn and fail: a noisy sheet outweighs a warning but does not cover
  // up a failure.
  EXPECT_GT(tool::severity(VerificationOutcome::inconclusive), tool::severity(VerificationOutcome::warn));
  EXPECT_LT(tool::severity(VerificationOutcome::inconclusive), tool::severity(VerificationOutcome::fail));
  EXPECT_EQ(tool::headline(VerificationOutcome::inconclusive), "CANNOT TELL");
  EXPECT_EQ(tool::verificationOutcomeFromRawValue("warn"), VerificationOutcome::warn);
  EXPECT_EQ(tool::verificationOutcomeFromRawValue("Warn"), std::nullopt);
}

TEST(VerificationScorer, PassOnACleanWedge) {
  auto score = VerificationScorer::score(wedge(60, 0, 0.1), tool::Aim::linearLightness, 60.0,
                                         ProcessTolerance::platinumPalladium());
  EXPECT_EQ(score.outcome, VerificationOutcome::pass);
  EXPECT_FALSE(score.rangeIsTheProblem);
  ASSERT_TRUE(score.detectionLimit);
  EXPECT_NEAR(*score.detectionLimit, 0.2, 0.05);
  const std::string report = score.report();
  EXPECT_EQ(report.rfind("PASS — nothing has moved enough to matter.\n", 0), 0u);
  EXPECT_NE(report.find("\nThe condition is holding."), std::string::npos);
  EXPECT_TRUE(report.ends_with("Treat a borderline result as a prompt to look, not as a verdict."));
}

TEST(VerificationScorer, NoisySheetCannotTellUnlessToneFails) {
  // A scatter of 0.8 L* either side is too much for these tolerances, so a sheet with no tone
  // error still cannot pass. Without an earlier range, range change plays no part.
  auto noisy = VerificationScorer::score(wedge(60, 0, 0.8), tool::Aim::linearLightness, std::nullopt,
                                         ProcessTolerance::platinumPalladium());
  EXPECT_EQ(noisy.outcome, VerificationOutcome::inconclusive);
  EXPECT_EQ(noisy.report().rfind("CANNOT TELL — this sheet cannot answer the question.", 0), 0u);
  // Now step 6 is 6 L* too dark, which is enough to fail even with the same scatter, so fail wins
  // over inconclusive.
  auto failing = VerificationScorer::score(wedge(60, 6, 0.8), tool::Aim::linearLightness, std::nullopt,
                                           ProcessTolerance::platinumPalladium());
  EXPECT_EQ(failing.outcome, VerificationOutcome::fail);
  EXPECT_NE(failing.report().find("Print a full chart under this condition and run the loop again."),
            std::string::npos);
}

TEST(VerificationScorer, RangeLossAndGain) {
  // 60 down to 53 loses 7 L*, between the cyanotype limits of 4.0 and 8.0, hence warn. The 0.6
  // tolerance leaves room for the spread at the end steps.
  auto lost = VerificationScorer::score(wedge(53, 0, 0.25), tool::Aim::linearLightness, 60.0,
                                        ProcessTolerance::cyanotype());
  EXPECT_EQ(lost.outcome, VerificationOutcome::warn);
  EXPECT_TRUE(lost.rangeIsTheProblem);
  EXPECT_NEAR(*lost.rangeLost(), 7, 0.6);
  EXPECT_EQ(lost.report().rfind("WARN — the process has moved a little. Worth a look at the chemistry, not the "
                                "curve.", 0), 0u);
  EXPECT_NE(lost.report().find("of range. Tired chemistry"), std::string::npos);

  // A gain counts as change too: 50 up to 60 fails although no range was lost, and the advice is
  // to settle the process before the curve.
  auto gained = VerificationScorer::score(wedge(60, 0, 0.25), tool::Aim::linearLightness, 50.0,
                                          ProcessTolerance::carbon());
  EXPECT_EQ(gained.outcome, VerificationOutcome::fail);
  EXPECT_TRUE(gained.rangeIsTheProblem);
  EXPECT_NE(gained.report().find("MORE range than before"), std::string::npos);
  EXPECT_NE(gained.report().find("Deal with the process before the curve"), std::string::npos);
}

TEST(VerificationScorer, PerStepWedgeHasNoDetectionLimit) {
  auto chart = StepWedgeChart::verification("V");
  std::vector<double> perStep;
  // One reading per step gives no copies to compare, so the detection limit is absent rather than
  // 0, and the sheet can still pass instead of being inconclusive.
  for (const auto& step : chart.uniqueSteps()) perStep.push_back(95 - 60 * step.percent / 100);
  auto score = VerificationScorer::score(MeasuredChart::joinPerStep(perStep, chart), tool::Aim::linearLightness,
                                         std::nullopt, ProcessTolerance::unknown());
  EXPECT_EQ(score.detectionLimit, std::nullopt);
  EXPECT_EQ(score.outcome, VerificationOutcome::pass);
  EXPECT_NE(score.report().find("This file carries one reading per tonal value"), std::string::npos);
  EXPECT_NE(score.report().find("The limit for Unrecognized process is 2.5 to warn, 5.0 to fail."),
            std::string::npos);
}
