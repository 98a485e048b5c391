#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

// What a window that takes the linearization window's curve offers; the
// linearization window fills it before showing such a window (with the name
// "Linearization curve"). The setters only store.
class DigitalNegativeCurveReceiver {
 public:
  virtual ~DigitalNegativeCurveReceiver() = default;
  virtual void setCorrectionCurve(std::optional<std::vector<double>> curve) = 0;
  virtual void setCurveName(std::optional<std::string> name) = 0;
};

}  // namespace app
