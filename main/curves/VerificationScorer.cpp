/*
 * Scores a wedge by solving it like a full chart and judging the resulting tone error and range
 * against the tolerance. Each check adds a finding and, where it can decide something, a partial
 * outcome; the most severe partial outcome becomes the verdict. Closing advice depends on that
 * verdict and on whether the range passed, so it has to follow all the checks.
 */
#include "main/curves/VerificationScorer.hpp"

#include <cmath>

#include "main/curves/ResponseSolver.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {
namespace {

VerificationOutcome verdict(double value, double warnAt, double failAt) {
  if (value > failAt) return VerificationOutcome::fail;
  if (value > warnAt) return VerificationOutcome::warn;
  return VerificationOutcome::pass;
}

}  // namespace

VerificationScore VerificationScorer::score(const MeasuredChart& chart, Aim aim, std::optional<double> referenceRange,
                                            const ProcessTolerance& T) {
  using platform::formatC;
  // Only the range and the largest deviation are used from this solve; the refinement curve it
  // also yields is not applied.
  const SolvedRefinement solved = ResponseSolver::solve(chart, aim, Smoothing::fromMeasuredNoise(), 256);
  const double rangeNow = solved.rangeInLightness;
  // Turns a fraction of the range into L*, the unit of the tolerance: 0.03 of an 80 L* range is
  // 2.4 L*.
  const double toneError = solved.rangeInLightness * solved.largestDeviationFromAim;
  std::vector<VerificationOutcome> partial;
  std::vector<std::string> findings;

  std::optional<double> detectionLimit;
  if (const auto sigma = chart.replicateStandardDeviation()) {
    // Two standard deviations are taken as the smallest visible drift. A deviation of 0.8 gives
    // 1.6 L*, which against a warn limit of 1.5 makes the sheet inconclusive.
    detectionLimit = 2 * *sigma;
    if (*detectionLimit > T.warnAtLightness) {
      // Does not end the scoring: tone and range are still judged, and a failure in either
      // outranks this.
      partial.push_back(VerificationOutcome::inconclusive);
      findings.push_back(formatC(
          "The copies of each value on this sheet disagree by enough that it could not have detected a %.1f L* "
          "drift — its own noise is %.1f L*. A real problem of exactly the size worth catching would be invisible "
          "here.",
          T.warnAtLightness, *detectionLimit));
      findings.push_back(
          "Measure it again, more carefully, before believing any result from it. A dusty sheet, a tilted scan or a "
          "marked patch will do this.");
    } else {
      findings.push_back(formatC("This sheet could see a change of %.1f L* or larger.", *detectionLimit));
    }
  } else if (chart.copiesAgreeExactly()) {
    // An unknown noise level, here and in the branch below, adds a finding but no partial outcome,
    // so it cannot change the verdict by itself.
    findings.push_back(
        "The copies of each value on this sheet agree exactly, so there is no way to know what it could and could "
        "not detect. Check that the file holds each patch's own reading rather than averages.");
  } else {
    findings.push_back(
        "This file carries one reading per tonal value, so there is no way to know what it could and could not "
        "detect. Measuring each patch separately would tell you.");
  }

  const VerificationOutcome tone = verdict(toneError, T.warnAtLightness, T.failAtLightness);
  // Added on every path, which guarantees that the list is not empty when its front is read below.
  partial.push_back(tone);
  findings.push_back(formatC("Tone is off aim by %.2f L* at worst (%.1f%% of the range). The limit for %s is %.1f to "
                             "warn, %.1f to fail.",
                             toneError, solved.largestDeviationFromAim * 100.0, T.name, T.warnAtLightness,
                             T.failAtLightness));

  // Stays at pass when there is no reference, so the advice further down then speaks of tone
  // alone.
  VerificationOutcome range = VerificationOutcome::pass;
  if (!referenceRange) {
    findings.push_back(formatC(
        "Range is %.1f L*. There is no record of what it was when this curve was made, so nothing can be said about "
        "whether the process has lost maximum black. Charts solved from now on will record it.",
        rangeNow));
  } else {
    // The sign is kept for the wording and dropped for the verdict, so a gain counts as much as a
    // loss. A reference of 86 against 80 now gives 6 lost; 80 against 86 gives -6, a gain of 6.
    const double d = *referenceRange - rangeNow;
    range = verdict(std::abs(d), T.rangeWarnLightness, T.rangeFailLightness);
    partial.push_back(range);
    // Uses the same limit as the verdict, so text about lost or gained range appears only once the
    // range has left pass.
    if (d > T.rangeWarnLightness) {
      findings.push_back(formatC(
          "The process reaches %.1f L* now against %.1f when the curve was made — it has lost %.1f L* of range. "
          "Tired chemistry, a weaker exposure or a different film batch all look like this, and none of them is "
          "fixed by a new curve.",
          rangeNow, *referenceRange, d));
    } else if (-d > T.rangeWarnLightness) {
      findings.push_back(formatC(
          "The process reaches %.1f L* now against %.1f when the curve was made — %.1f L* MORE range than before. "
          "Fresh chemistry or a longer exposure will do this. It is good news for the print and still a changed "
          "process, so the curve no longer matches it.",
          rangeNow, *referenceRange, -d));
    } else {
      findings.push_back(formatC("Range is %.1f L*, against %.1f when the curve was made.", rangeNow, *referenceRange));
    }
  }

  // Ranks go through severity, not enum order: inconclusive, warn and pass together give
  // inconclusive, and adding a fail gives fail.
  VerificationOutcome outcome = partial.front();
  for (VerificationOutcome candidate : partial)
    if (severity(candidate) > severity(outcome)) outcome = candidate;

  switch (outcome) {
    case VerificationOutcome::pass:
      findings.push_back(
          "The condition is holding. Verify again after any Lightroom, driver or system update, on a new box of "
          "film, and on a chemistry or paper change.");
      break;
    case VerificationOutcome::warn:
      // If the range passed, a warn verdict can only have come from tone, so the advice stays with
      // the curve; otherwise it points to the process.
      findings.push_back(range == VerificationOutcome::pass
                             ? "Nothing has to be done today. If the next verification says the same thing, or says "
                               "something worse, run the loop again."
                             : "Nothing has to be done today, but this is the process moving rather than the curve. "
                               "If the next verification shows more of the same, look at the chemistry and the "
                               "exposure before touching the curve.");
      break;
    case VerificationOutcome::fail:
      findings.push_back(range == VerificationOutcome::pass
                             ? "Print a full chart under this condition and run the loop again."
                             : "Deal with the process before the curve: check the chemistry, the exposure and the "
                               "film batch, and get the range back to where it was. Re-running the loop now would "
                               "fit a curve to a weakened process and lock the loss in. Once the range is back, "
                               "verify again — the existing curve may well still be right.");
      break;
    // The advice to measure again was already added with the noise finding.
    case VerificationOutcome::inconclusive:
      break;
  }
  if (!ProcessTolerance::areFieldValidated)
    findings.push_back(
        "Note: these limits are starting points chosen by reasoning about the process, not yet confirmed by field "
        "data. Treat a borderline result as a prompt to look, not as a verdict.");

  // A tie goes to the range: when both warn, the process is blamed, but with tone at fail and
  // range at warn it is not. The report picks its opening phrase by this flag.
  const bool rangeIsTheProblem = range != VerificationOutcome::pass && severity(range) >= severity(tone);
  return {outcome, T, toneError, rangeNow, referenceRange, detectionLimit, rangeIsTheProblem, std::move(findings)};
}

}  // namespace tool
