/*
 * Answers requests to install a curve or print a calibration sheet with a warning through host_,
 * and does nothing else with them. The parameters are unnamed because none is read.
 */
#include "VelinorApp/SheetRendering/SheetLayoutVLNDomain.hpp"

namespace app {

// Not wired to a RIP yet: nothing is installed, preset or printed.
void SheetLayoutVLNDomain::installAndPresetCurve(const std::string&,
                                                 const std::optional<std::vector<std::vector<double>>>&,
                                                 const std::optional<std::vector<std::string>>&,
                                                 const std::vector<CIELab>&, const std::optional<std::vector<CIELab>>&,
                                                 const std::optional<shared::SorvaneChromeProfile>&) {
  host_.presentWarning("Curve not installed", "Installing RIP curves from the layout window is not available yet.");
}

// The print settings come back exactly as they were passed in, without a warning, so a caller
// cannot tell from this call that no preset was applied.
void SheetLayoutVLNDomain::applyCurvePresets(platform::PrintInfo&) const {}

void SheetLayoutVLNDomain::printCalibrationSheet(const std::optional<platform::Image>&) {
  host_.presentWarning("Print failed", "Calibration prints from the layout window are not available yet.");
}

}  // namespace app
