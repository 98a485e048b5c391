/*
 * Resamples a measured response and inverts a response against a target. The two steps are not
 * linked: interpolatedDensities only returns its result, and buildCorrection reads
 * densitiesToCorrect, which the caller fills.
 */
#include "VelinorApp/CurveMath/PositiveCorrectionCurve.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/CorrectionCurve.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

std::vector<double> PositiveCorrectionCurve::interpolatedDensities() const {
  const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(measuredDensities.size()), 0, 1));
  return FWInterpolateD::resample(xs, measuredDensities, 0.00390625, "Linear");
}

std::vector<double> PositiveCorrectionCurve::buildCorrection() const {
  // A lookup without a result becomes an empty vector, so callers check for emptiness.
  return inverseLookup(densitiesToCorrect, finalTargetArray, CorrectionFallback::identityPosition)
      .value_or(std::vector<double>{});
}

}  // namespace app
