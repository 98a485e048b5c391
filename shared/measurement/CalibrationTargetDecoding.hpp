#pragma once
#include "shared/measurement/SorvaneDNTargetRamps.hpp"

#include <optional>
#include <string>

namespace shared {

// Mixed into the readers whose format says where each patch sat (CGATS,
// Argyll .ti3, scanned-target text); SorvaneDNTargetGrouping::apply fills it.
class CalibrationTargetDecoding {
 public:
  virtual ~CalibrationTargetDecoding() = default;
  // The target read from this measurement; none until a read succeeds.
  std::optional<SorvaneDNTargetRamps> calibrationTargetRamps;
  // Why it could not be read as the target; none until a read fails.
  std::optional<std::string> calibrationTargetGroupingError;
};

}  // namespace shared
