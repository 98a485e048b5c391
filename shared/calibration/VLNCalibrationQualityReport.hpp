#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shared {

// How far a measured target's tone scales agree with each other and with
// themselves; built with each ramp by VLNCalibrationRampAdapter.
struct VLNCalibrationQualityReport {
  double worstReplicateSpreadL = 0;
  std::int64_t worstReplicateDeviceValue = -1;
  std::vector<double> replicateSpreadL;
  double borderResidualRMS = 0;
  double topRampResidualRMS = 0;
  double whiteCornerDeltaL = 0;
  double paperWhiteL = 0;
  double maximumDensityL = 0;
  std::vector<std::string> warnings;

  VLNCalibrationQualityReport() = default;
  VLNCalibrationQualityReport(double worstReplicateSpreadL, std::int64_t worstReplicateDeviceValue,
                              std::vector<double> replicateSpreadL, double borderResidualRMS,
                              double topRampResidualRMS, double whiteCornerDeltaL, double paperWhiteL,
                              double maximumDensityL, std::vector<std::string> warnings)
      : worstReplicateSpreadL(worstReplicateSpreadL), worstReplicateDeviceValue(worstReplicateDeviceValue),
        replicateSpreadL(std::move(replicateSpreadL)), borderResidualRMS(borderResidualRMS),
        topRampResidualRMS(topRampResidualRMS), whiteCornerDeltaL(whiteCornerDeltaL), paperWhiteL(paperWhiteL),
        maximumDensityL(maximumDensityL), warnings(std::move(warnings)) {}

  // Density at maximum density minus density at paper white (neutral values).
  double densityRange() const;
};

}  // namespace shared
