#pragma once
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

// The ramps notification ("com.Ferrowind.updatedColorInkArrays": measured
// first, corrected second) as both preview windows take it: a non-empty
// first ramp replaces `original`, a non-empty second one replaces
// `corrected` reversed; anything empty changes nothing.
void takeColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps, std::vector<shared::CIELab>& original,
                    std::vector<shared::CIELab>& corrected);

// The corrected print's ramp: softProofRamp of `corrected` (of `original`
// when that is empty) with the measured `original`.
std::vector<shared::CIELab> correctedPrintRamp(const std::vector<shared::CIELab>& corrected,
                                               const std::vector<shared::CIELab>& original);

}  // namespace app
