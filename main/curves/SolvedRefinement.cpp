/*
 * Puts the result of a solve into one running paragraph. Sentences are appended in a fixed order:
 * distance from aim, effect of the drawn curve, forced monotonicity, smoothing, then range. Tonal
 * figures are held as fractions and multiplied by 100 only when printed, while the range is
 * already in L*.
 */
#include "main/curves/SolvedRefinement.hpp"

#include <algorithm>

#include "platform/core/Numbers.hpp"

namespace tool {

// A missing drawn figure counts as 0, so the figure from the steps then stands alone.
double SolvedRefinement::offAim(const Printed& printed) const {
  return std::max(largestDeviationFromAim, printed.offAimAsDrawn.value_or(0.0));
}

std::string SolvedRefinement::report(const Printed& printed) const {
  std::string text = platform::formatC(printed.throughACorrection
                                           ? "The corrected print was still off aim by up to %.1f%% of the tonal range."
                                           : "The uncorrected print was off aim by up to %.1f%% of the tonal range.",
                                       offAim(printed) * 100.0);
  // Half a percent more than the steps show is the drawing's doing, not noise.
  if (printed.offAimAsDrawn && *printed.offAimAsDrawn > largestDeviationFromAim + 0.005) {
    // With 0.03 at the steps, a drawn figure of 0.04 passes the 0.035 mark and adds this sentence,
    // while 0.034 does not. The input is scaled to 255 levels, so 0.2 reads as 51.
    text += " " + platform::formatC("The worst of it lies between the chart's steps, near input %.0f of 255, where "
                                    "the print follows the curve as drawn rather than anything the steps measured.",
                                    printed.offAimAsDrawnAt * 255.0);
  }
  // More than 2% is reported as suspect, anything smaller but above 0 as ordinary noise, and
  // exactly 0 adds no sentence.
  if (monotonicityAdjustment > 0.02) {
    text += " " + platform::formatC(
                      "The measurements ran backwards in places and had to be nudged by up to %.1f%% to make a usable "
                      "curve. That is a lot: check for a misread patch, or for a process that is genuinely not "
                      "separating in that part of the scale.",
                      monotonicityAdjustment * 100.0);
  } else if (monotonicityAdjustment > 0) {
    text += " " + platform::formatC(
                      "Small non-monotone wobbles were smoothed out, at most %.2f%% — ordinary measurement noise.",
                      monotonicityAdjustment * 100.0);
  }
  // The flag for agreeing copies matters only when no smoothing was recorded; it then picks which
  // reason is given.
  if (smoothing) {
    text += " " + smoothing->summary();
  } else if (printed.copiesAgreeExactly) {
    text += " Nothing was smoothed: the copies of each value agree exactly, so there was no noise to choose the "
            "smoothing from.";
  } else {
    text += " Nothing was smoothed: this file reports one reading per tonal value, so there is no way to tell noise "
            "from process. Measuring each patch separately would let the noise be measured and the smoothing chosen "
            "from it.";
  }
  text += " " + platform::formatC("The process covered %.1f L* from paper to full ink.", rangeInLightness);
  return text;
}

// The defaults describe an uncorrected print with no drawn figure, so the distance quoted is the
// one from the steps.
std::string SolvedRefinement::report() const { return report(Printed{}); }

}  // namespace tool
