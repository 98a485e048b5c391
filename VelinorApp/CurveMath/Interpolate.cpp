/*
 * Resamples a curve into outputArray. Mode 0 works on the passed points, while mode 1 ignores both
 * arguments and reads inputXs and inputYs, so callers fill those first.
 */
#include "VelinorApp/CurveMath/Interpolate.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

void Interpolate::interpolate(const std::vector<double>& xs, const std::vector<double>& ys, int mode) {
  if (mode == 0) {
    outputArray = FWInterpolateD::resample(normalizedToUnitRange(xs), ys, 1.0 / static_cast<double>(outputN), "Spline");
  } else if (mode == 1) {
    outputArray = interpolatedAtPositions(inputYs, inputXs, outputN);
  } else {
    logInvalidInterpolationType();
  }
}

}  // namespace app
