#pragma once
#include "platform/core/Error.hpp"

#include <string>

namespace shared {

// Why a target image could not be read with the given corner points.
class VLNCalibrationTargetReadError : public platform::Error {
 public:
  enum class Kind { sampleAreaTooSmall, degenerateFiducials, emptyImage, noPatchesSampled };

  static VLNCalibrationTargetReadError sampleAreaTooSmall(double pixels, double minimum);
  static VLNCalibrationTargetReadError degenerateFiducials();
  static VLNCalibrationTargetReadError emptyImage();
  static VLNCalibrationTargetReadError noPatchesSampled();

  Kind kind() const { return kind_; }
  double pixels = 0, minimum = 0;  // sampleAreaTooSmall

 private:
  VLNCalibrationTargetReadError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace shared
