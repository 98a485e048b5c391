#pragma once
// A correction curve: for each step of a target, the input position (percent
// of the measured range) at which the measured response reaches it.

#include <optional>
#include <vector>

namespace app {

class CorrectionCurve {
 public:
  // correctionCurveArray stays absent when either input is absent or the
  // target has fewer than two values.
  CorrectionCurve(std::optional<std::vector<double>> densitiesToCorrect,
                  std::optional<std::vector<double>> finalTargetArray);

  std::optional<std::vector<double>> densitiesToCorrect;
  std::optional<std::vector<double>> finalTargetArray;
  std::optional<std::vector<double>> correctionCurveArray;
};

// The inverse lookup shared by the correction classes: the measured response
// is first made monotone in the direction of its ends (isotonicFit), so a
// monotone target gives a monotone correction; a level run is reached at its
// first step. Values that cannot be computed (fewer than two measured values,
// one that is not a number, a response that never changes) take fallback(i)
// for target step i. Absent for fewer than two target values.
enum class CorrectionFallback { hundred, identityPosition };
std::optional<std::vector<double>> inverseLookup(const std::vector<double>& measured,
                                                 const std::vector<double>& target, CorrectionFallback fallback);

}  // namespace app
