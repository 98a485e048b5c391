/*
 * Solves synthetic prints whose response is known in advance and compares the result with the
 * exact answer. The solver scales lightness to a response from 0 at paper to 1 at full ink, nudges
 * it where it is not monotone, and inverts it against the aim to get the refinement curve.
 * gammaPrint supplies copies of each step, from which noise can be measured; stepsOf supplies one
 * reading per step, where it cannot.
 */
#include "main/curves/ResponseSolver.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "main/CurveReduction.hpp"
#include "main/curves/MonotoneFit.hpp"
#include "platform/core/Numbers.hpp"

using tool::Aim;
using tool::MeasuredChart;
using tool::ResponseSolver;
using tool::StepReading;
using tool::StepWedgeChart;

namespace {

// A print whose darkening follows input^gamma, read patch by patch.
MeasuredChart gammaPrint(double gamma, double wobble = 0) {
  // Odd and even patch ids move in opposite directions, so a nonzero wobble makes copies of a step
  // disagree where their ids differ in parity; with 0 the copies match exactly.
  auto chart = StepWedgeChart::calibration("gamma");
  std::vector<double> perPatch;
  for (const auto& patch : chart.patches) {
    const double x = patch.percent / 100;
    perPatch.push_back(95 - 80 * std::pow(x, gamma) + (patch.id % 2 ? wobble : -wobble));
  }
  return MeasuredChart::joinPerPatch(perPatch, chart);
}

MeasuredChart stepsOf(std::vector<std::pair<double, double>> inputAndLightness) {
  std::vector<StepReading> steps;
  std::int64_t index = 0;
  for (auto [input, lightness] : inputAndLightness) steps.push_back({index++, input, lightness, {lightness}});
  return MeasuredChart(StepWedgeChart("s", 2, 1), MeasuredChart::Join::perStep, steps);
}

}  // namespace

TEST(ResponseSolver, GammaPrintSolvesToItsInverse) {
  auto solved = ResponseSolver::solve(gammaPrint(2.2));
  EXPECT_EQ(solved.smoothing, std::nullopt);  // copies agree exactly: no noise to smooth within
  EXPECT_DOUBLE_EQ(solved.rangeInLightness, 80);
  EXPECT_EQ(solved.monotonicityAdjustment, 0);
  ASSERT_EQ(solved.refinement.count(), 256);
  for (int j = 0; j < 256; ++j) {
    const double t = j / 255.0;
    // Near 0 the curve t^(1/2.2) is almost vertical, so interpolating between wedge steps errs
    // most there; hence the looser 0.03 below t = 0.05.
    EXPECT_NEAR(solved.refinement.samples()[j], std::pow(t, 1 / 2.2), t < 0.05 ? 0.03 : 0.002) << j;
    EXPECT_NEAR(solved.response.samples()[j], std::pow(t, 2.2), 0.002) << j;
  }
  // Far from aim before correction; the refinement passes through the print is the aim.
  EXPECT_NEAR(solved.largestDeviationFromAim, 0.2827, 0.002);  // max of x - x^2.2
  auto reduced = tool::CurveReduction::reduce(solved.refinement);
  EXPECT_LE(reduced.pointCurve.count(), 16);
  EXPECT_TRUE(reduced.pointCurve.isNonDecreasing());
}

TEST(ResponseSolver, LinearPrintNeedsNoRefinement) {
  auto solved = ResponseSolver::solve(gammaPrint(1.0));
  for (int j = 0; j < 256; ++j) EXPECT_NEAR(solved.refinement.samples()[j], j / 255.0, 1e-9);
  EXPECT_NEAR(solved.largestDeviationFromAim, 0, 1e-12);
  EXPECT_EQ(solved.report(),
            "The uncorrected print was off aim by up to 0.0% of the tonal range. Nothing was smoothed: this file "
            "reports one reading per tonal value, so there is no way to tell noise from process. Measuring each "
            "patch separately would let the noise be measured and the smoothing chosen from it. The process covered "
            "80.0 L* from paper to full ink.");
}

TEST(ResponseSolver, NoisySheetIsSmoothedWithinItsNoise) {
  auto solved = ResponseSolver::solve(gammaPrint(2.2, 0.4));
  ASSERT_TRUE(solved.smoothing);
  EXPECT_TRUE(solved.smoothing->didSmooth());
  EXPECT_LE(solved.smoothing->residual, solved.smoothing->noiseLevel);
  EXPECT_NE(solved.report().find("Smoothed over "), std::string::npos);
}

TEST(ResponseSolver, RangeAndInversionErrors) {
  for (double range : {0.8, 1.0}) {
    try {
      ResponseSolver::solve(stepsOf({{0, 50}, {0.5, 49.6}, {1, 50 - range}}));
      ADD_FAILURE();
    } catch (const ResponseSolver::SolveError& error) {
      EXPECT_EQ(error.kind(), ResponseSolver::SolveError::Kind::noRange);
      EXPECT_EQ(std::string(error.what()).rfind("the sheet covers only " + platform::formatC("%.1f", range) +
                                                " L* from paper to full ink, which is not enough",
                                                0),
                0u);
    }
  }
  // A reading that is not a number leaves no range to name.
  try {
    ResponseSolver::solve(stepsOf({{0, 90}, {0.5, std::nan("")}, {1, std::nan("")}}));
    ADD_FAILURE();
  } catch (const ResponseSolver::SolveError& error) {
    EXPECT_EQ(std::string(error.what()),
              "the readings hold values that are not numbers, so the sheet's range from paper to full ink cannot "
              "be told and no curve can be solved. Check that every patch in the file has an L* reading.");
  }
  try {
    // Two steps share input 0.5 with lightness 50 and 40, so no single response exists there.
    // Equal lightness at different inputs is another matter and still solves.
    ResponseSolver::solve(stepsOf({{0, 90}, {0.5, 50}, {0.5, 40}, {1, 10}}));
    FAIL();
  } catch (const ResponseSolver::SolveError& error) {
    EXPECT_EQ(error.kind(), ResponseSolver::SolveError::Kind::notInvertible);
    EXPECT_STREQ(error.what(),
                 "the measured response could not be inverted: x values must strictly increase: x[2] = 0.5 is not "
                 "greater than 0.5");
  }
  // One sample cannot make a curve. The refusal comes from CorrectionCurve, so callers must expect
  // its BuildError as well as SolveError.
  EXPECT_THROW(ResponseSolver::solve(gammaPrint(1.0), Aim::linearLightness, tool::Smoothing::none(), 1),
               tool::CorrectionCurve::BuildError);
}

TEST(ResponseSolver, IsotonicFitAndLargeNudgeReport) {
  // 0.3 followed by 0.25 breaks the order, so both take their mean, 0.275, a move of 0.025 each.
  // Equal neighbours are no fault and stay put.
  auto fit = tool::MonotoneFit::isotonic({0, 0.3, 0.25, 1});
  EXPECT_NEAR(fit.values[1], 0.275, 1e-12);
  EXPECT_NEAR(fit.values[2], 0.275, 1e-12);
  EXPECT_NEAR(fit.largestAdjustment, 0.025, 1e-12);
  EXPECT_EQ(tool::MonotoneFit::isotonic({0, 1, 1, 2}).largestAdjustment, 0);
  // Over a range of 80 L*, lightness 66 and 70 are responses 24 / 80 = 0.3 and 20 / 80 = 0.25, the
  // same pair as above, so the report names 2.5%.
  auto solved = ResponseSolver::solve(stepsOf({{0, 90}, {1 / 3.0, 66}, {2 / 3.0, 70}, {1, 10}}));
  EXPECT_NEAR(solved.monotonicityAdjustment, 0.025, 1e-12);
  EXPECT_NE(solved.report().find("had to be nudged by up to 2.5%"), std::string::npos);
}

TEST(ResponseSolver, DensityAimAndLevelRuns) {
  // The expected values fit (1 - 10^(-2x)) / (1 - 10^-2): x = 0.5 gives 0.9 / 0.99, about 0.909,
  // and the ends stay at 0 and 1.
  EXPECT_NEAR(tool::aimValue(Aim::linearDensity, 0.5), 0.9 / 0.99, 1e-12);
  EXPECT_EQ(tool::aimValue(Aim::linearDensity, 0), 0);
  EXPECT_NEAR(tool::aimValue(Aim::linearDensity, 1), 1, 1e-12);
  // A level run at response 0.5: the aim 0.5 is met at the run's first input.
  auto solved = ResponseSolver::solve(stepsOf({{0, 90}, {0.25, 50}, {0.5, 50}, {0.75, 50}, {1, 10}}),
                                      Aim::linearLightness, tool::Smoothing::none(), 3);
  // Three samples put index 1 at aim 0.5. Lightness 50 between 90 and 10 is response 0.5, which
  // holds from input 0.25 to 0.75, and 0.25 is taken.
  EXPECT_EQ(solved.refinement.samples()[1], 0.25);
}
