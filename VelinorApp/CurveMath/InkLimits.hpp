#pragma once
// Interleaved ink ramps of one chart cut into one smoothed, resampled Lab ramp
// per ink, each limited at 100.

#include "VelinorApp/CurveMath/ColorInkLimiter.hpp"
#include "shared/measurement/CIELab.hpp"

#include <memory>
#include <vector>

namespace app {

class InkLimits {
 public:
  // An empty list (or one of fewer than 21 measurements) leaves every field
  // empty; the multi-ink pipeline assigns limitedInks itself.
  explicit InkLimits(const std::vector<shared::CIELab>& originalMeasurements);

  std::vector<shared::CIELab> originalMeasurements;
  std::vector<std::vector<shared::CIELab>> separatedInkMeasurements;
  std::vector<std::shared_ptr<ColorInkLimiter>> limitedInks;
};

// 21 steps per ink, one measurement per ink in each row: ink c owns the
// measurements c, c + k, ... c + 20k. Empty for 20 measurements or fewer.
std::vector<std::vector<shared::CIELab>> separateInkMeasurements(const std::vector<shared::CIELab>& measurements);
// Inner values become the mean of themselves and their two neighbours.
std::vector<double> threePointAverage(const std::vector<double>& values);
std::vector<std::shared_ptr<ColorInkLimiter>> limitedInks(const std::vector<std::vector<shared::CIELab>>& ramps);

}  // namespace app
