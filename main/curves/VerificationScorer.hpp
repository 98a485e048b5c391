#pragma once
#include <optional>

#include "main/curves/Aim.hpp"
#include "main/curves/MeasuredChart.hpp"
#include "main/curves/ProcessTolerance.hpp"
#include "main/curves/VerificationScore.hpp"

namespace tool {

// Judges a measured verification wedge: tone against the aim, range against
// the range recorded with the curve, and whether the sheet was precise enough
// to see a problem of the size that matters.
class VerificationScorer {
 public:
  // Throws whatever ResponseSolver::solve throws.
  static VerificationScore score(const MeasuredChart& chart, Aim aim, std::optional<double> referenceRange,
                                 const ProcessTolerance& tolerance);
};

}  // namespace tool
