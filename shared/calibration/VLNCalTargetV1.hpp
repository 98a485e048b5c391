#pragma once
#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// The built-in 18 x 18 calibration target: its identity, layout and reference.
// Patch ids run around the ring (0-51), then the centre row by row (52-307),
// then the top ramp (308-323).
struct VLNCalTargetV1 {
  static constexpr const char* name = "VLN-CalTarget-v1";
  static constexpr std::int64_t builtInTargetVersion = 1;
  static constexpr std::int64_t referenceFormatVersion = 2;
  static constexpr std::int64_t seed = 20260704;
  static constexpr std::int64_t gridRows = 18;
  static constexpr std::int64_t gridCols = 18;
  static constexpr double sampleFractionOfCell = 0.7;
  static constexpr double cellPitchNorm = 1.0 / 17.0;

  // 324 device values, row by row.
  static const std::vector<std::int64_t>& deviceValuesRowMajor();
  // Top-left, top-right, bottom-left, bottom-right.
  static const std::vector<VLNCalibrationTargetReference::GridPosition>& fiducialCells();
  // The 52 ring cells: corners and border, without the top ramp, from the
  // top-left corner down, along the bottom, up the right side, ending top-right.
  static std::vector<VLNCalibrationTargetReference::GridPosition> ringSequence();

  static VLNCalibrationPatchRole role(std::int64_t row, std::int64_t col);
  // With a ring index: 2 x index (0 at index 51); without: (1 - dv8/255) x 100
  // rounded to four decimals.
  static double nominalPercent(std::optional<std::int64_t> ringIndex, std::int64_t dv8);

  static VLNCalibrationTargetReference makeReference();
};

}  // namespace shared
