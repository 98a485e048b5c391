/*
 * Resamples a curve by laying its points out as keyframes and reading them at evenly spaced times.
 * resample() fills a fresh object and calls interpolate(), which picks linear() or spline() by
 * name; both pass the stored fields and their mode to sampleGrid(). The step must be set before
 * interpolate(), as it is not an argument there.
 */
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

#include "VelinorApp/CurveMath/KeyframeSequence.hpp"
#include "platform/core/SystemLog.hpp"

#include <cmath>

namespace app {

namespace {

std::vector<double> sampleGrid(const std::vector<double>& xs, const std::vector<double>& ys, double step,
                               KeyframeSequence::InterpolationMode mode) {
  KeyframeSequence sequence(ys, xs);
  sequence.setInterpolationMode(mode);
  const std::vector<double> times = FWInterpolateD::gridTimes(step);
  std::vector<double> result;
  result.reserve(times.size());
  // A time without a value becomes 0, so the result stays as long as the grid.
  for (double t : times) result.push_back(sequence.sample(t).value_or(0.0));
  return result;
}

}  // namespace

void logInvalidInterpolationType() {
  platform::SystemLog("com.Ferrowind.VelinorMaster", "CurveMath").error("Invalid Interpolation Type");
}

std::vector<double> FWInterpolateD::gridTimes(double step) {
  // A zero step would never reach 1.
  if (!(step > 0)) return {};
  std::vector<double> times;
  double t = 0;
  // Each time is computed from k instead of adding step again, so rounding errors do not pile up.
  // A step of 0.25 gives 0, 0.25, 0.5 and 0.75; 1 itself is left out.
  for (long k = 1; t < 1; ++k) {
    times.push_back(t);
    t = static_cast<double>(k) * step;
  }
  return times;
}

std::vector<double> FWInterpolateD::linear() const {
  return sampleGrid(inputXs, inputYs, interpolationStepValue, KeyframeSequence::InterpolationMode::linear);
}

std::vector<double> FWInterpolateD::spline() const {
  return sampleGrid(inputXs, inputYs, interpolationStepValue, KeyframeSequence::InterpolationMode::spline);
}

void FWInterpolateD::interpolate(const std::vector<double>& xs, const std::vector<double>& ys,
                                 const std::string& method) {
  inputXs = xs;
  inputYs = ys;
  if (method == "Linear") {
    outputArray = linear();
  } else if (method == "Spline") {
    outputArray = spline();
  } else {
    logInvalidInterpolationType();
  }
}

std::vector<double> FWInterpolateD::resample(const std::vector<double>& xs, const std::vector<double>& ys, double step,
                                             const std::string& method) {
  // A fresh object starts with an empty outputArray, so an unknown method returns an empty list
  // here.
  FWInterpolateD interpolation;
  interpolation.inputXs = xs;
  interpolation.inputYs = ys;
  interpolation.interpolationStepValue = step;
  interpolation.interpolate(xs, ys, method);
  return interpolation.outputArray;
}

}  // namespace app
