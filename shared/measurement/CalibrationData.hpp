#pragma once
#include "shared/measurement/CalibrationPoint.hpp"

namespace shared {

// The white, mid and black points of a scan calibration.
class CalibrationData {
 public:
  explicit CalibrationData(double whiteL = 95, double midL = 50, double blackL = 10)
      : whitePatch(whiteL), midPatch(midL), blackPatch(blackL) {}

  CalibrationPoint whitePatch;
  CalibrationPoint midPatch;
  CalibrationPoint blackPatch;

  // All three points have been sampled.
  bool isComplete() const {
    return whitePatch.measuredRGB && midPatch.measuredRGB && blackPatch.measuredRGB;
  }
  // Forgets what was measured; the reference values stay.
  void reset() {
    for (CalibrationPoint* point : {&whitePatch, &midPatch, &blackPatch}) {
      point->measuredRGB.reset();
      point->measuredLab.reset();
    }
  }
};

}  // namespace shared
