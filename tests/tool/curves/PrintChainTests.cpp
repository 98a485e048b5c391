// The loop's whole chain on paper, for both orientations: chart grey → develop
// preset (as Lightroom draws it) → image value sent → ink → L* → measured
// chart → refinement → composed curve → preset points for the next print.
#include "main/CorrectionCurve.hpp"
#include "main/CurveReduction.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/curves/MeasuredChart.hpp"
#include "main/curves/ResponseSolver.hpp"
#include "main/ledger/ProcessOrientation.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tool {
namespace {

// An inkjet-like print with strong dot gain: half the ink darkens the patch
// 78 % of the way from paper (L* 95) to black (L* 15). A positive printer lays
// down ink as image value falls; a negative's image value is the print's ink.
double printedLightness(double imageValue, ProcessOrientation orientation) {
  const double v = std::clamp(imageValue / 255.0, 0.0, 1.0);
  const double ink = orientation == ProcessOrientation::negative ? v : 1 - v;
  return 95 - 80 * (1 - std::pow(1 - ink, 2.2));
}

// One sheet of the chart printed through the preset the state gives.
MeasuredChart printThrough(const StepWedgeChart& chart, const PointCurve& statePoints, ProcessOrientation orientation) {
  const auto preset = presetPoints(orientation, statePoints);
  const auto drawn = PointCurveInterpolation::render(PointCurveInterpolation::lightroom, preset, 256);
  std::vector<double> perPatch(chart.patches.size());
  for (const auto& patch : chart.patches) {
    const double sent = 255 * drawn.value(static_cast<double>(patch.dv8) / 255.0);
    perPatch[static_cast<std::size_t>(patch.id)] = printedLightness(sent, orientation);
  }
  return MeasuredChart::joinPerPatch(perPatch, chart);
}

TEST(PrintChain, OneRefinementLinearizesBothOrientations) {
  const auto chart = StepWedgeChart::calibration("chain");
  for (const auto orientation : {ProcessOrientation::positive, ProcessOrientation::negative}) {
    SCOPED_TRACE(std::string(rawValue(orientation)));
    auto curve = CorrectionCurve::identity();
    auto points = PointCurve::identity();
    const auto first = ResponseSolver::solve(printThrough(chart, points, orientation));
    EXPECT_GT(first.largestDeviationFromAim, 0.2);
    curve = curve.refined(first.refinement);
    points = CurveReduction::reduce(curve).pointCurve;
    // The next print through the refined curve follows the aim closely...
    const auto second = ResponseSolver::solve(printThrough(chart, points, orientation));
    EXPECT_LT(second.largestDeviationFromAim, 0.03);
    // ...and a further round keeps it there instead of running away.
    curve = curve.refined(second.refinement);
    points = CurveReduction::reduce(curve).pointCurve;
    const auto third = ResponseSolver::solve(printThrough(chart, points, orientation));
    EXPECT_LT(third.largestDeviationFromAim, 0.03);
    EXPECT_NEAR(third.rangeInLightness, 80, 0.5);
  }
}

TEST(PrintChain, PositivePresetsTurnTheInkCurveAndKeepTheIdentity) {
  // A correction that adds ink everywhere darkens every image value.
  const PointCurve moreInk({{0, 0}, {128, 160}, {255, 255}});
  const auto preset = presetPoints(ProcessOrientation::positive, moreInk);
  EXPECT_EQ(preset.points, (std::vector<ControlPoint>{{0, 0}, {127, 95}, {255, 255}}));
  EXPECT_EQ(presetPoints(ProcessOrientation::positive, PointCurve::identity()), PointCurve::identity());
  EXPECT_EQ(presetPoints(ProcessOrientation::negative, moreInk), moreInk.mirroredInInput());
}

}  // namespace
}  // namespace tool
