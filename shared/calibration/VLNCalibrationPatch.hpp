#pragma once
#include "shared/calibration/VLNCalibrationPatchRole.hpp"
#include "shared/calibration/VLNGeometry.hpp"

#include <cstdint>
#include <string>

namespace shared {

// One cell of a calibration target: its role, the device value printed in it
// and the square (in normalized target coordinates) it is sampled over.
struct VLNCalibrationPatch {
  std::int64_t id = 0;
  VLNCalibrationPatchRole role = VLNCalibrationPatchRole::center;
  std::int64_t row = 0;
  std::int64_t col = 0;
  double percent = 0;      // nominal ink coverage, 0 = paper white
  std::int64_t dv8 = 255;  // 8-bit device value, 255 = paper white
  VLNRect normalizedRect;
  std::string note;

  VLNCalibrationPatch() = default;
  VLNCalibrationPatch(std::int64_t id, VLNCalibrationPatchRole role, std::int64_t row, std::int64_t col,
                      double percent, std::int64_t dv8, VLNRect normalizedRect, std::string note = "")
      : id(id), role(role), row(row), col(col), percent(percent), dv8(dv8),
        normalizedRect(normalizedRect), note(std::move(note)) {}

  VLNPoint normalizedCentre() const {
    return {normalizedRect.x + normalizedRect.width / 2, normalizedRect.y + normalizedRect.height / 2};
  }
  // The coverage the device value asks for: dv8 0 gives 100, 255 gives 0.
  double deviceInputPercent() const { return (1.0 - static_cast<double>(dv8) / 255.0) * 100.0; }

  friend bool operator==(const VLNCalibrationPatch&, const VLNCalibrationPatch&) = default;
};

}  // namespace shared
