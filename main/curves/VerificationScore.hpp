#pragma once
#include <optional>
#include <string>
#include <vector>

#include "main/curves/ProcessTolerance.hpp"
#include "main/curves/VerificationOutcome.hpp"

namespace tool {

// The verdict on a verification wedge with the figures and findings behind it.
struct VerificationScore {
  VerificationOutcome outcome;
  ProcessTolerance tolerance;
  double toneErrorLightness;
  double rangeNow;
  std::optional<double> rangeWhenSolved;
  std::optional<double> detectionLimit;  // twice the replicate deviation
  bool rangeIsTheProblem;
  std::vector<std::string> findings;

  std::optional<double> rangeLost() const {
    if (!rangeWhenSolved) return std::nullopt;
    return *rangeWhenSolved - rangeNow;
  }
  // Headline line, then one finding a line.
  std::string report() const;
};

}  // namespace tool
