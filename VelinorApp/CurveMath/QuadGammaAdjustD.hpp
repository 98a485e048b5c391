#pragma once
// Bends every channel by a gamma: the channels are re-timed by the binary
// linearization along the correction 100 * ramp^(1/gamma).

#include <optional>
#include <vector>

namespace app {

class QuadGammaAdjustD {
 public:
  QuadGammaAdjustD(std::vector<std::vector<double>> inputValues, double gammaAdjustment)
      : inputValues(std::move(inputValues)), gammaAdjustment(gammaAdjustment) {}

  std::vector<std::vector<double>> inputValues;
  double gammaAdjustment = 1;
  bool dn = false;
  std::vector<double> ramp;  // 256 values 0 ... 1, set by the caller
  std::optional<std::vector<std::vector<double>>> output;

  // output stays absent unless ramp holds 256 values and the channels have
  // 256 steps.
  void apply();
};

}  // namespace app
