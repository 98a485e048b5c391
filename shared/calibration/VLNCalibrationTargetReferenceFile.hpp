#pragma once
// Reading and validating calibration target reference files: the operations
// are VLNCalibrationTargetReference::fromJsonData, fromContentsOf, bundled and
// validate; their failures are VLNCalibrationTargetReferenceError.
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/calibration/VLNCalibrationTargetReferenceError.hpp"
