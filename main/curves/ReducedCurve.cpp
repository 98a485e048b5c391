/*
 * Puts into words what a user should know about a curve reduced to a few control points. Three
 * checks run independently, for fit error, clipping and reversed order, and their sentences are
 * joined in that order.
 */
#include "main/curves/ReducedCurve.hpp"

#include <vector>

#include "platform/core/Numbers.hpp"

namespace tool {

std::optional<std::string> ReducedCurve::warning() const {
  auto F = [](double v) { return platform::formatC("%.2f", v); };
  std::vector<std::string> sentences;
  // Reaching the tolerance exactly still counts as a match; just a larger miss is reported.
  if (largestErrorInEightBitSteps > requestedToleranceInEightBitSteps) {
    sentences.push_back("The correction could not be matched to within " + F(requestedToleranceInEightBitSteps) +
                        " of an 8-bit step using " + std::to_string(pointCurve.count()) + " control points " +
                        "(the limit in force is " + std::to_string(pointCap) + "). " + "The largest miss is " +
                        F(largestErrorInEightBitSteps) + " steps, near input " + F(worstErrorAtInput * 255.0) +
                        " of 255. " +
                        (largestErrorInEightBitSteps <= 2.0
                             ? "The preset is still usable; expect a small tone error in that part of the range."
                             : "Prints through this preset will show that tone error in that part of the range."));
    // Decides whether more points would help, with a margin of 5 percent plus 0.05 steps. If a
    // point at every position still misses by 2.00, the threshold is 2.15: a miss of 2.10 is
    // called as close as possible, while 2.50 is worth more points.
    if (1.05 * denseFitErrorInEightBitSteps + 0.05 >= largestErrorInEightBitSteps) {
      // The count of positions follows the grid the points live on.
      sentences.push_back(
          "That is as close as a tone curve can get to this correction: even a control point at every one of the " +
          std::to_string(pointCurve.grid.inputLevels) + " positions would still miss by " +
          F(denseFitErrorInEightBitSteps) + " steps, because the correction " +
          "climbs faster than the curve can bend. More control points will not help. " +
          "At the tone values an 8-bit image actually contains the miss is " + F(largestErrorAtEightBitLevels) +
          " steps, so this mostly affects " + "16-bit files.");
    } else {
      sentences.push_back(
          "This one is worth more control points: with a point at every position the miss would come down to " +
          F(denseFitErrorInEightBitSteps) + " steps.");
    }
  }
  // Clipping is judged against its own fixed limit of half a step, so it can be reported even when
  // the fit is within tolerance.
  if (largestClipInEightBitSteps > 0.5)
    sentences.push_back("The correction asks for values outside what the tone curve can express, off by up to " +
                        F(largestClipInEightBitSteps) + " of an 8-bit step. " +
                        "That usually means the process needs more exposure or more density than the " +
                        "current settings give it, rather than more correction.");
  // Equal neighbours pass this check; a falling output is what triggers the sentence.
  if (!pointCurve.isNonDecreasing())
    sentences.push_back(
        "The reduced curve runs backwards somewhere, which means two different tones would print as one. Check the "
        "measurement for a misread patch.");
  // No value means there is nothing to report. Returning here also guarantees that front() below
  // has a sentence to read.
  if (sentences.empty()) return std::nullopt;
  std::string text = sentences.front();
  for (std::size_t i = 1; i < sentences.size(); ++i) text += " " + sentences[i];
  return text;
}

}  // namespace tool
