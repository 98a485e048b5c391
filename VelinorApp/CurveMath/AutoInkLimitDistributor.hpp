#pragma once
// Automatic ink limits for one curve group: the darkest ink stops where it
// stops darkening, and the lighter inks' darkest tones are spread in equal L*
// steps between paper white and that point.

#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace app {

class AutoInkLimitDistributor {
 public:
  std::vector<double> limits;
  double saturationThreshold = 1;

  // One limit in percent per channel, in order; 100 for channels without
  // measurements. Changes nothing.
  static std::vector<double> distribute(const std::vector<std::shared_ptr<v2InkChannelSettings>>& channels);
};

// (limit in percent, the L* there) of the first point within 1 L* of the
// darkest value; (100, 0) for no values.
std::pair<double, double> saturationLimit(const std::vector<double>& lightness);
// Where the ramp first reaches the target L*, in percent (1 ... 100).
double limitPercent(double target, const std::vector<double>& lightness);

}  // namespace app
