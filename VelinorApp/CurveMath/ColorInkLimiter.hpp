#pragma once
// One ink's Lab ramp cut at its ink limit and resampled onto 101 points.
// Shared by reference: ink limits and channel settings hold the same object.
// The limit counts points: limit L keeps the first ⌊L⌋ points, so on a
// 101-point ramp (0 %, 1 %, ... 100 % ink) limit 100 keeps 0 % to 99 %.

#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

class ColorInkLimiter {
 public:
  // Keeps the first ⌊limit⌋ values, not clamped. A limit that is not a finite
  // number, is negative, or asks for more values than the ramp holds keeps no
  // values; fewer than two kept values leave the outputs empty.
  ColorInkLimiter(const std::vector<shared::CIELab>& lab, double limit);

  std::vector<shared::CIELab> ouputLimitedCIELab;
  std::vector<double> outputLimitedLabL;  // no ink first; falls as ink is added
  std::vector<shared::CIELab> inputLABValues;
  double limit = 0;
  std::vector<double> limitXValues;  // k / (n - 1) for the n kept points
  std::vector<shared::CIELab> limitedLABValues;

  // Above 100 works as 100; 0 or below stores 0 and empties the outputs and
  // the kept values (limitXValues stays); NaN changes nothing.
  void setLimit(double newLimit);
  void updateLimitedOutput();

 private:
  void keep(double newLimit);
};

}  // namespace app
