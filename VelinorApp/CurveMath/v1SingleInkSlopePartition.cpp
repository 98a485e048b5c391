/*
 * Builds one ink's tone curve from nine knots: the setters fill xInputs and yInputs, and
 * makeRawInkCurve turns them into samples. The setters share those arrays, so setStartKnot has to
 * run before the other two rising setters, which place their knots relative to xInputs[0]. The
 * falling knots do not read the rising ones.
 */
#include "VelinorApp/CurveMath/v1SingleInkSlopePartition.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

#include <cmath>
#include <tuple>

namespace app {

namespace {
constexpr std::size_t kScale = 100;
}

void v1SingleInkSlopePartition::computeSlopes() {
  slopeUp = max / (max - start);
  slopeDown = max / (max - end);
}

void v1SingleInkSlopePartition::setStartKnot() {
  xInputs[0] = start - startingOverlap * start;
  yInputs[0] = 0;
}

void v1SingleInkSlopePartition::setFirstRisingKnot(double curvature) {
  xInputs[1] = xInputs[0] + 0.2 * (max - xInputs[0]);
  // A larger curvature lowers this knot without moving it sideways: with max 50, curvature 0 gives
  // 50 and curvature 1 about 3.8.
  yInputs[1] = max * std::pow(0.2, 1.6 * curvature);
}

void v1SingleInkSlopePartition::setSecondRisingKnotAndPeak(double curvature) {
  xInputs[2] = xInputs[0] + 0.55 * (max - xInputs[0]);
  yInputs[2] = max * std::pow(0.55, 1.6 * curvature);
  xInputs[3] = max;
  yInputs[3] = max;
}

void v1SingleInkSlopePartition::setFallingKnots(double power) {
  // Knots 4 to 8 keep their former values here; makeRawInkCurve tests the same equality and then
  // uses only the first four.
  if (max == end) return;
  // Width of the fall: max 40, end 60 and an overlap of 0.15 give 69 - 40 = 29, so the last knot
  // lies at 69.
  const double F = end + endingOverlap * end - max;
  const double e = 1.8 * power;
  const double fractions[] = {0.1, 0.3, 0.55, 0.8};
  for (std::size_t i = 0; i < 4; ++i) {
    xInputs[4 + i] = max + fractions[i] * F;
    yInputs[4 + i] = max * std::pow(1 - fractions[i], e);
  }
  xInputs[8] = max + F;
  yInputs[8] = 0;
}

std::pair<std::vector<double>, std::vector<double>> v1SingleInkSlopePartition::risingKnots() const {
  return {std::vector<double>(xInputs.begin(), xInputs.begin() + 4),
          std::vector<double>(yInputs.begin(), yInputs.begin() + 4)};
}

std::vector<double> v1SingleInkSlopePartition::makeRawInkCurve(double peak) const {
  std::vector<double> curve;
  // Int(x0), kept within the scale.
  const double x0 = xInputs[0];
  // The checks precede the cast because converting a NaN or an out-of-range double to an integer
  // is undefined.
  const std::size_t zeros = std::isfinite(x0) && x0 > 0 ? static_cast<std::size_t>(std::min(x0, 100.0)) : 0;
  curve.assign(zeros, 0.0);
  // Two equal gray values leave no falling knots; such an ink rises to its
  // peak like the darkest one instead of coming out all zeros.
  const bool rising = peak == 100 || max == end;
  std::vector<double> xs = xInputs, ys = yInputs;
  if (rising) std::tie(xs, ys) = risingKnots();
  const FWBezierCurveD bezier(xs, ys);
  const std::vector<double>& samples = *bezier.outputYArray;
  const std::vector<double> positions = normalizedToUnitRange(ramp(static_cast<long>(samples.size()), 0, 1));
  // The step is one over the knots' width, so knots from 34 to 69 are sampled every 1/35 of the
  // unit range.
  const std::vector<double> resampled = FWInterpolateD::resample(positions, samples, 1 / (xs.back() - x0), "Spline");
  curve.insert(curve.end(), resampled.begin(), resampled.end());
  curve.resize(kScale, 0.0);
  return curve;
}

}  // namespace app
