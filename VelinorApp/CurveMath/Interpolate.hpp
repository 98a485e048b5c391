#pragma once
// Resampling to outputN points: mode 0 splines the points (x values rescaled
// to 0 ... 1, step 1/outputN), mode 1 interpolates linearly at the integer
// positions 0 ... outputN - 1 of the stored fields.

#include <vector>

namespace app {

class Interpolate {
 public:
  std::vector<double> inputXs;
  std::vector<double> inputYs;
  long outputN = 0;
  double interpolationStepValue = 0;  // stored by callers, not read
  std::vector<double> outputArray;

  // Any mode but 0 and 1 logs "Invalid Interpolation Type" and leaves
  // outputArray as it was.
  void interpolate(const std::vector<double>& xs, const std::vector<double>& ys, int mode);
};

}  // namespace app
