#pragma once
// The measured response by spot colour tone value (ISO 20654): each
// measurement's distance from paper white in V space, relative to the darkest
// patch's, rescaled to 0 ... 100.

#include "shared/measurement/CIELab.hpp"

#include <array>
#include <optional>
#include <vector>

namespace app {

class SCTVCorrectionCurve {
 public:
  // No object for an empty list, or when paper white and the darkest patch
  // are alike so the SCTV values cannot be rescaled.
  static std::optional<SCTVCorrectionCurve> make(const std::vector<shared::CIELab>& measurements);

  std::vector<shared::CIELab> inputMeasurements;
  std::array<double, 3> paperWhite{};
  std::array<double, 3> dMax{};
  std::optional<std::vector<double>> linearTarget;
  std::optional<std::vector<double>> sctvCurve;

  // Vx, Vy, Vz of a Lab value.
  static std::array<double, 3> vValues(const shared::CIELab& lab);
};

}  // namespace app
