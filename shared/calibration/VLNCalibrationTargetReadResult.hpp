#pragma once
#include "shared/calibration/VLNFiducialQuad.hpp"
#include "shared/calibration/VLNMeasuredPatch.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace shared {

// What a read of a target image gives: one measured patch per reference patch,
// in reference order, and the read's warnings.
struct VLNCalibrationTargetReadResult {
  std::string targetName;
  VLNFiducialQuad fiducials;  // image coordinates
  std::vector<VLNMeasuredPatch> patches;
  std::vector<std::string> warnings;
  double cellPitchPixels = 0;

  VLNCalibrationTargetReadResult() = default;
  VLNCalibrationTargetReadResult(std::string targetName, VLNFiducialQuad fiducials,
                                 std::vector<VLNMeasuredPatch> patches, std::vector<std::string> warnings,
                                 double cellPitchPixels)
      : targetName(std::move(targetName)), fiducials(fiducials), patches(std::move(patches)),
        warnings(std::move(warnings)), cellPitchPixels(cellPitchPixels) {}

  bool allPatchesInsideImage() const {
    return std::all_of(patches.begin(), patches.end(), [](const auto& p) { return p.isInsideImage; });
  }
  std::vector<VLNMeasuredPatch> patchesRole(VLNCalibrationPatchRole role) const {
    std::vector<VLNMeasuredPatch> result;
    for (const auto& p : patches)
      if (p.patch.role == role) result.push_back(p);
    return result;
  }
};

}  // namespace shared
