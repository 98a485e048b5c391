#pragma once
// The correction of a multi-ink curve: the measured response resampled onto
// 256 steps, inverted against a target of the same grid. Filled in steps by
// its caller (measuredDensities, interpolatedDensities, finalTargetArray,
// buildCorrection).

#include <vector>

namespace app {

class PositiveCorrectionCurve {
 public:
  std::vector<double> measuredDensities;
  std::vector<double> densitiesToCorrect;
  std::vector<double> finalTargetArray;

  // measuredDensities linearly at 0, 1/256, ... 255/256 of their range.
  std::vector<double> interpolatedDensities() const;
  // One value per target step; values that cannot be computed take the
  // identity position of their step. Empty for fewer than two target values.
  std::vector<double> buildCorrection() const;
};

}  // namespace app
