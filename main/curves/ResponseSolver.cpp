/*
 * Solves a chart in one pass over lists that stay index-aligned with the chart's steps: readings
 * are smoothed, rescaled to a response from 0 to 1, made monotone and turned into a curve. That
 * curve is then read both ways at evenly spaced levels: backwards for the refinement, forwards for
 * the response and its distance from the aim. The range is tested before and after smoothing
 * because it later becomes a divisor. An unusable range and a curve that cannot be built both
 * leave as SolveError.
 */
#include "main/curves/ResponseSolver.hpp"

#include <algorithm>
#include <cmath>

#include "main/curves/MeasurementSmoothing.hpp"
#include "main/curves/MonotoneCurve.hpp"
#include "main/curves/MonotoneFit.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {
namespace {

// Paper is 0 and full ink 1 by definition. Fitted with the others, a noisy
// step lighter than paper would pull paper below 0, and inverting at 0 would
// then put ink on bare paper (and every later round would keep it). So the
// steps between are fitted on their own and held between the two ends, which
// is the closest monotone fit that keeps the ends where they were measured.
MonotoneFit::Result fitBetweenEnds(const std::vector<double>& response) {
  // With fewer than three values there is nothing between the ends, and the inner iterator range
  // below would be empty or invalid.
  if (response.size() < 3) return MonotoneFit::isotonic(response);
  const double first = response.front(), last = response.back();
  const auto inner = MonotoneFit::isotonic(std::vector<double>(response.begin() + 1, response.end() - 1));
  MonotoneFit::Result fit{{first}, 0.0};
  // Clamping a rising sequence keeps it rising. A response of 0, -0.02, 0.5, 1 becomes 0, 0, 0.5,
  // 1. The caller's normalisation gives first = 0 and last = 1, so the bounds are in order.
  for (double value : inner.values) fit.values.push_back(std::clamp(value, first, last));
  fit.values.push_back(last);
  // Measured against the unfitted response, since the inner fit's own figure would miss what the
  // clamp moved; in the example above it is 0.02.
  for (std::size_t i = 0; i < response.size(); ++i)
    fit.largestAdjustment = std::max(fit.largestAdjustment, std::abs(response[i] - fit.values[i]));
  return fit;
}

}  // namespace

ResponseSolver::SolveError ResponseSolver::SolveError::noRange(double range) {
  if (!std::isfinite(range)) {
    return {Kind::noRange, "the readings hold values that are not numbers, so the sheet's range from paper to full "
                           "ink cannot be told and no curve can be solved. Check that every patch in the file "
                           "has an L* reading."};
  }
  return {Kind::noRange, "the sheet covers only " + platform::formatC("%.1f", range) + " L* from paper to full ink, " +
                             "which is not enough to solve a curve against. Usually the sheet did not develop, " +
                             "or the wrong area was measured."};
}

ResponseSolver::SolveError ResponseSolver::SolveError::notInvertible(const std::string& reason) {
  return {Kind::notInvertible, "the measured response could not be inverted: " + reason};
}

SolvedRefinement ResponseSolver::solve(const MeasuredChart& chart, Aim aim, Smoothing smoothing,
                                       std::int64_t sampleCount) {
  // The negated comparison also refuses NaN, for which a plain "range <= 1.0" would be false.
  if (!(chart.range() > 1.0)) throw SolveError::noRange(chart.range());
  std::vector<double> x, raw;
  for (const auto& step : chart.steps) {
    x.push_back(step.input);
    raw.push_back(step.lightness);
  }
  std::vector<double> smoothed = raw;
  std::optional<NoiseAwareSmoothing::Result> recorded;
  const auto sigma = chart.replicateStandardDeviation();
  switch (smoothing.kind) {
    case Smoothing::Kind::window:
      smoothed = MeasurementSmoothing::loess(raw, smoothing.windowSize);
      // The noise figure is only recorded here; the window was fixed by the caller, and 0 stands
      // in when the chart has no replicate deviation.
      recorded = NoiseAwareSmoothing::Result{smoothed, smoothing.windowSize,
                                             NoiseAwareSmoothing::rootMeanSquareDifference(raw, smoothed),
                                             sigma.value_or(0.0), false};
      break;
    case Smoothing::Kind::none:
      break;
    case Smoothing::Kind::fromMeasuredNoise:
      // Without a replicate deviation the raw readings go on unchanged and the record stays empty,
      // which the report words as nothing smoothed.
      if (sigma) {
        recorded = NoiseAwareSmoothing::smooth(raw, *sigma);
        smoothed = recorded->values;
      }
      break;
  }
  const double paper = smoothed.front(), fullInk = smoothed.back();
  const double range = paper - fullInk;
  // Smoothing can draw the two ends together, so the range is tested again before it divides.
  if (!(range > 1.0)) throw SolveError::noRange(range);
  std::vector<double> response(smoothed.size());
  // Lightness falls as ink builds up, hence paper minus reading: with paper 95 and full ink 15, a
  // step at 55 gives 40 / 80 = 0.5.
  for (std::size_t i = 0; i < smoothed.size(); ++i) response[i] = (paper - smoothed[i]) / range;
  const MonotoneFit::Result fit = fitBetweenEnds(response);

  std::optional<MonotoneCurve> curve;
  try {
    curve.emplace(x, fit.values);
  } catch (const MonotoneCurve::BuildError& error) {
    throw SolveError::notInvertible(error.what());
  }
  // A negative count would wrap to a huge size when cast, so it becomes 0.
  const std::int64_t n = std::max<std::int64_t>(0, sampleCount);
  std::vector<double> refinement(static_cast<std::size_t>(n)), fitted(static_cast<std::size_t>(n));
  double largestDeviation = 0.0;
  for (std::int64_t j = 0; j < n; ++j) {
    // Dividing by n - 1 puts the first sample at 0 and the last at 1; with 256 samples, j = 51
    // gives 0.2.
    const double t = static_cast<double>(j) / static_cast<double>(n - 1);
    const double target = std::clamp(aimValue(aim, t), 0.0, 1.0);
    double input;
    if (auto inverse = curve->inverse(target)) {
      input = *inverse;
    } else {
      // A target the curve cannot invert takes the input of the nearer end: the first step when
      // the target is at or below the lowest fitted response, else the last.
      input = fit.values.front() >= target ? x.front() : x.back();
    }
    refinement[static_cast<std::size_t>(j)] = std::clamp(input, 0.0, 1.0);
    // The response at t itself, not at the solved input, so the deviation describes the sheet as
    // measured: a value of 0.62 against a target of 0.5 counts as 0.12.
    const double value = curve->value(t);
    largestDeviation = std::max(largestDeviation, std::abs(value - target));
    fitted[static_cast<std::size_t>(j)] = value;
  }
  CorrectionCurve refinementCurve(std::move(refinement));
  CorrectionCurve responseCurve(std::move(fitted));
  return {std::move(refinementCurve), std::move(responseCurve), fit.largestAdjustment, range, largestDeviation,
          std::move(recorded)};
}

}  // namespace tool
