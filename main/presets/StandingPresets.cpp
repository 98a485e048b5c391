/*
 * Builds two fixed presets without input, so each call returns a fresh, equal copy. Both use the
 * default process version and leave grayscale conversion off.
 */
#include "main/presets/StandingPresets.hpp"

namespace tool {
namespace StandingPresets {

// Only the master curve is set, with the channel curves left absent. The correction kind means the
// writer adds no pinned settings to the inversion.
DevelopPreset uncorrectedNegativePreset() {
  return DevelopPreset(DevelopPreset::Kind::correction, "Negative — uncorrected", "SorvaneDN",
                       PointCurve::inversion(PointCurveGrid::adobeToneCurvePV2012()), std::nullopt, std::nullopt,
                       std::nullopt, std::string(AdobeCameraRaw::defaultProcessVersion),
                       "A straight inversion with no correction curve — the uncorrected negative any process starts "
                       "from, and the honest before view beside a corrected one. " +
                           std::string(flipIsManual),
                       false);
}

// No curve is set here; the rawCapture kind is what tells the writer to add the pinned raw
// settings.
DevelopPreset capturePreset() {
  return DevelopPreset(DevelopPreset::Kind::rawCapture, "SorvaneDN Target Capture", "SorvaneDN", std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::string(AdobeCameraRaw::defaultProcessVersion),
                       "Pinned raw rendering for photographed step-wedge targets. Applied to a virtual copy before "
                       "export, so every capture becomes the same instrument. The target's reference patches do "
                       "the actual calibrating.",
                       false);
}

}  // namespace StandingPresets
}  // namespace tool
