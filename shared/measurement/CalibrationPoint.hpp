#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/ColorSample.hpp"

#include <optional>

namespace shared {

// One patch of a three-point scan calibration: the value it should have and,
// once sampled, what was measured.
struct CalibrationPoint {
  CIELab referenceLab;
  std::optional<ColorSample> measuredRGB;
  std::optional<CIELab> measuredLab;

  // A neutral reference of the given lightness, nothing measured yet.
  explicit CalibrationPoint(double referenceL) : referenceLab(CIELab::fromL(referenceL)) {}
};

}  // namespace shared
