#pragma once
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace shared {

// Small robust statistics over repeated readings. Empty inputs give defined
// results (0 or Lab 0, 0, 0); nothing throws.
struct VLNCalibrationStatistics {
  static constexpr double defaultReplicateRejectionL = 4.0;

  // NaN values sort last, so they never break the ordering.
  static double median(const std::vector<double>& values);
  static CIELab medianLab(const std::vector<CIELab>& values);
  static CIELab meanLab(const std::vector<CIELab>& values);
  // With three or more values: the mean of those within the threshold of the
  // median L* (all values when none is).
  static CIELab trimmedMeanLab(const std::vector<CIELab>& values,
                               double rejectionThresholdL = defaultReplicateRejectionL);
  static double spread(const std::vector<double>& values);
  // Piecewise linear over ascending xs, holding the end values outside.
  static double linearInterpolate(double x, const std::vector<double>& xs, const std::vector<double>& ys);
};

}  // namespace shared
