#pragma once
#include "shared/calibration/VLNCalibrationPatchTable.hpp"
#include "shared/calibration/VLNCalibrationRampAdapter.hpp"

#include <string>

namespace shared {

// How measured samples were matched to the target's cells.
enum class SorvaneDNTargetMapping { byGridName, byReadingOrder };

// "by their grid names" / "by reading order".
std::string description(SorvaneDNTargetMapping mapping);

// A measurement read as the printed SorvaneDN calibration target: the centre
// grid's tone ramp (which replaces the file's averaged measurements), the
// border ring and the top ramp as checks, and the patch table they came from.
struct SorvaneDNTargetRamps {
  VLNCalibrationRampAdapter::Ramp centre;
  VLNCalibrationRampAdapter::Ramp border;
  VLNCalibrationRampAdapter::Ramp top;
  VLNCalibrationPatchTable table;
  SorvaneDNTargetMapping mapping = SorvaneDNTargetMapping::byGridName;

  const VLNCalibrationRampAdapter::Ramp& primary() const { return centre; }
  // The report shown after the read, lines joined by "\n".
  std::string summary() const;
};

}  // namespace shared
