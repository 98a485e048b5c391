#pragma once
// What the linearization window hands the windows it opens besides the
// manual curve dialog. Each destination controller implements the interface
// it takes; the window picks by interface, so a destination that implements
// none gets nothing.

#include "VelinorApp/Common/DigitalNegativeCurveReceiver.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// The image preview of a correction.
class ImagePreviewDestination {
 public:
  virtual ~ImagePreviewDestination() = default;
  virtual void setOriginalMeasurements(std::vector<shared::CIELab> lab) = 0;
  virtual void setCorrectedMeasurements(std::vector<shared::CIELab> lab) = 0;
  virtual void setCorrectionCurve(std::optional<std::vector<double>> curve) = 0;
};

}  // namespace app
