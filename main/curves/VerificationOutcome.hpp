/*
 * Gives each verification outcome its raw text, its headline and its rank. The raw text can be
 * turned back into an outcome; the rank decides which of several outcomes wins.
 */
#pragma once
#include <optional>
#include <string>

namespace tool {

// The verdict of a verification wedge. Outcomes rank by severity, so a sheet
// that cannot tell ranks above a warning and below a failure.
enum class VerificationOutcome { pass, warn, fail, inconclusive };

inline std::string rawValue(VerificationOutcome outcome) {
  switch (outcome) {
    case VerificationOutcome::pass: return "pass";
    case VerificationOutcome::warn: return "warn";
    case VerificationOutcome::fail: return "fail";
    case VerificationOutcome::inconclusive: return "inconclusive";
  }
  return "pass";
}

// Searches by way of rawValue, so the two directions cannot disagree. The match is exact: "warn"
// is found, "WARN" gives nothing. A new outcome has to be added to this list as well.
inline std::optional<VerificationOutcome> verificationOutcomeFromRawValue(const std::string& raw) {
  for (auto outcome : {VerificationOutcome::pass, VerificationOutcome::warn, VerificationOutcome::fail,
                       VerificationOutcome::inconclusive})
    if (rawValue(outcome) == raw) return outcome;
  return std::nullopt;
}

inline std::string headline(VerificationOutcome outcome) {
  switch (outcome) {
    case VerificationOutcome::pass: return "PASS";
    case VerificationOutcome::warn: return "WARN";
    case VerificationOutcome::fail: return "FAIL";
    case VerificationOutcome::inconclusive: return "CANNOT TELL";
  }
  return "PASS";
}

// Explicit ranks are needed because inconclusive is declared last; comparing the enum values
// themselves would place it above fail.
inline int severity(VerificationOutcome outcome) {
  switch (outcome) {
    case VerificationOutcome::pass: return 0;
    case VerificationOutcome::warn: return 1;
    case VerificationOutcome::fail: return 3;
    case VerificationOutcome::inconclusive: return 2;
  }
  return 0;
}

}  // namespace tool
