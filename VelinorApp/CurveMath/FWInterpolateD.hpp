#pragma once
// Linear or spline interpolation of (x, y) points onto an evenly spaced grid of
// the normalised x range: the common resampling of every curve. Used once per
// object: store the fields, call interpolate(), read outputArray.

#include <string>
#include <vector>

namespace app {

class FWInterpolateD {
 public:
  std::vector<double> inputXs;  // normalised to 0 ... 1 by the caller
  std::vector<double> inputYs;
  double interpolationStepValue = 0;
  std::vector<double> outputArray;

  // "Linear" or "Spline" (exactly); any other name logs "Invalid
  // Interpolation Type" and leaves outputArray as it was.
  void interpolate(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& method);
  std::vector<double> linear() const;
  std::vector<double> spline() const;

  // The grid times k * step (each one correctly rounded product) while below 1.
  // Empty for a step that is negative, zero or not a number.
  static std::vector<double> gridTimes(double step);
  // The common call: interpolates and returns the output.
  static std::vector<double> resample(const std::vector<double>& xs, const std::vector<double>& ys, double step,
                                      const std::string& method);
};

// Logs "Invalid Interpolation Type" to the system log.
void logInvalidInterpolationType();

}  // namespace app
