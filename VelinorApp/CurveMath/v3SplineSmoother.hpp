#pragma once
// Smooths one measured ramp: block means of factor samples (each weighted
// 1/factor), splined onto outputCount grid points. All work happens in the
// constructor.

#include <vector>

namespace app {

class v3SplineSmoother {
 public:
  // A factor that is not a finite number of at least 1 (or too large for an
  // integer) is refused: smoothedValues stays empty.
  v3SplineSmoother(std::vector<double> inputArrayToSmooth, double factor, double outputCount);

  std::vector<double> inputArrayToSmooth;
  std::vector<double> smoothedValues;
};

}  // namespace app
