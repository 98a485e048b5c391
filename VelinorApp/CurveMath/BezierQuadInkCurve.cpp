#include "VelinorApp/CurveMath/BezierQuadInkCurve.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

BezierQuadInkCurve::BezierQuadInkCurve(std::vector<double> xs, std::vector<double> ys)
    : inputXValues(std::move(xs)), inputYValues(std::move(ys)), outputCurve(inputXValues, inputYValues) {}

BezierQuadInkCurve BezierQuadInkCurve::makeCurve(std::vector<double> xs, std::vector<double> ys) {
  BezierQuadInkCurve curve(std::move(xs), std::move(ys));
  curve.interpolateFinalCurve();
  return curve;
}

void BezierQuadInkCurve::interpolateFinalCurve() {
  outputYs = outputCurve.outputYArray ? *outputCurve.outputYArray : inputYValues;
  if (outputYs.empty()) {
    // Fewer than three points: the straight line up to the last value.
    const double last = inputYValues.empty() ? 0 : inputYValues.back();
    finalInterpolatedQuadCurve = ramp(256, 0, last / 255);
    return;
  }
  // Placed by index, not by their sampled x.
  const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(outputYs.size()), 0, 1));
  finalInterpolatedQuadCurve = FWInterpolateD::resample(xs, outputYs, 1.0 / 256, "Linear");
}

}  // namespace app
