#pragma once
// One ink's Lab ramp cut at its ink limit and resampled onto 101 points.
// Shared by reference: ink limits and channel settings hold the same object.

#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

class ColorInkLimiter {
 public:
  // Keeps the first Int(limit) values. A limit that is not a finite number,
  // is negative, or asks for more values than the ramp holds leaves the
  // outputs empty.
  ColorInkLimiter(const std::vector<shared::CIELab>& lab, double limit);

  double limit = 0;
  std::vector<double> outputLimitedLabL;  // no ink first; falls as ink is added
  std::vector<double> outputLimitedLabA;
  std::vector<double> outputLimitedLabB;
};

}  // namespace app
