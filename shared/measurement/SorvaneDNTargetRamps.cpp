/*
 * Formats the report shown after a measurement was read as a calibration target. It computes no
 * figures itself: the patch count comes from the table and the step counts from the three ramps.
 * The quality figures all come from the centre ramp, including those about the border ring and the
 * top ramp.
 */
#include "shared/measurement/SorvaneDNTargetRamps.hpp"

#include "platform/core/Numbers.hpp"

namespace shared {

std::string description(SorvaneDNTargetMapping mapping) {
  return mapping == SorvaneDNTargetMapping::byGridName ? "by their grid names" : "by reading order";
}

std::string SorvaneDNTargetRamps::summary() const {
  using platform::formatC;
  const auto& q = centre.quality;
  std::string text = "Read as a VLN calibration target — " + std::to_string(table.entries.size()) +
                     " patches, matched " + description(mapping) + ".\n\n";
  text += formatC("Centre grid   %d steps   paper white L* %.1f, maximum density L* %.1f, density range %.2f\n",
                  centre.stepCount(), q.paperWhiteL, q.maximumDensityL, q.densityRange());
  text += formatC("Border ring   %d steps   typically %.1f L* from the centre grid\n", border.stepCount(),
                  q.borderResidualRMS);
  text += formatC("Top ramp      %d steps   typically %.1f L* from the centre grid\n\n", top.stepCount(),
                  q.topRampResidualRMS);
  text += formatC("Widest disagreement between copies of one tone   %.1f L*\n", q.worstReplicateSpreadL);
  text += formatC("Difference between the two paper-white corners   %.1f L*\n\n", q.whiteCornerDeltaL);
  // The warnings choose the ending. Each one brings its own leading line break, so none is added
  // after the last.
  if (q.warnings.empty()) return text + "Nothing looks wrong.";
  text += "Worth checking:";
  for (const auto& warning : q.warnings) text += "\n  • " + warning;
  return text;
}

}  // namespace shared
