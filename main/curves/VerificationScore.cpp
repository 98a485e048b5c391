/*
 * Builds the text of a verdict from its outcome, the flag that blames the range, and the findings
 * in the order they were collected.
 */
#include "main/curves/VerificationScore.hpp"

namespace tool {

std::string VerificationScore::report() const {
  std::string phrase;
  switch (outcome) {
    case VerificationOutcome::pass: phrase = "nothing has moved enough to matter."; break;
    case VerificationOutcome::warn:
      // The flag changes the wording for warn and fail alone, steering the reader to the process
      // instead of the curve.
      phrase = rangeIsTheProblem ? "the process has moved a little. Worth a look at the chemistry, not the curve."
                                 : "something has moved. Worth a look before the next important print.";
      break;
    case VerificationOutcome::fail:
      phrase = rangeIsTheProblem ? "the process itself has changed. A new curve is not the fix."
                                 : "this condition has drifted. Run the loop again before printing.";
      break;
    case VerificationOutcome::inconclusive: phrase = "this sheet cannot answer the question."; break;
  }
  std::string text = headline(outcome) + " — " + phrase;
  // The break goes before each finding, so the text has no trailing newline and is a single line
  // when there are no findings.
  for (const std::string& finding : findings) text += "\n" + finding;
  return text;
}

}  // namespace tool
