#pragma once
#include <optional>
#include <string>

#include "platform/image/Levels.hpp"

namespace app {

// The relative luminance (linear light, 0 to 1) of a CIE lightness.
double luminanceFromLightness(double lightness);

// The gamma that takes the measured mid (black-to-white fraction) onto the
// target mid: ln(o) / ln(m) clamped to 0.1 … 5, or 1 unless both lie strictly
// between 0 and 1.
double levelsGamma(double measuredMid, double targetMid);

// The levels transform taking the measured white, mid and black L* onto
// their targets, in linear light.
platform::LevelsParameters levelsFromCalibration(double measuredWhite, double measuredMid, double measuredBlack,
                                                 double targetWhite, double targetMid, double targetBlack);

// A known-L* field's number: finite and within 0 … 100, else none.
std::optional<double> knownLightness(const std::string& text);

}  // namespace app
