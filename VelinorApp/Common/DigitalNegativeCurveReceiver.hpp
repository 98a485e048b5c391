#pragma once
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// What a window that takes the linearization window's curve offers; the
// linearization window fills it before showing such a window (with the name
// "Linearization curve") and the two ramps its proofs need, as the ramp
// notification carries them. The setters only store.
class DigitalNegativeCurveReceiver {
 public:
  virtual ~DigitalNegativeCurveReceiver() = default;
  virtual void setCorrectionCurve(std::optional<std::vector<double>> curve) = 0;
  virtual void setCurveName(std::optional<std::string> name) = 0;
  // The measured ramp, then the corrected one (at most 21 entries each).
  virtual void setColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps) = 0;
};

}  // namespace app
