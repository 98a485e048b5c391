/*
 * Takes incoming measurement ramps into the two lists a preview keeps, and derives the corrected
 * print's ramp from them.
 */
#include "VelinorApp/Negatives/PreviewRamps.hpp"

#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"

namespace app {

void takeColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps, std::vector<shared::CIELab>& original,
                    std::vector<shared::CIELab>& corrected) {
  if (ramps.empty()) return;
  if (!ramps[0].empty()) original = ramps[0];
  // The size test comes first because ramps[1] would be out of range when only the measured ramp
  // was sent.
  if (ramps.size() > 1 && !ramps[1].empty()) corrected.assign(ramps[1].rbegin(), ramps[1].rend());
}

std::vector<shared::CIELab> correctedPrintRamp(const std::vector<shared::CIELab>& corrected,
                                               const std::vector<shared::CIELab>& original) {
  return softProofRamp(corrected.empty() ? original : corrected, original);
}

}  // namespace app
