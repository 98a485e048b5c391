#pragma once
#include <optional>
#include <string>

#include "main/CorrectionCurve.hpp"
#include "main/curves/NoiseAwareSmoothing.hpp"

namespace tool {

// The result of solving a measured chart: the refinement toward the aim and
// the fitted response, with how far the print was from aim and what had to
// be forced or smoothed on the way.
struct SolvedRefinement {
  CorrectionCurve refinement;
  CorrectionCurve response;
  double monotonicityAdjustment;  // fraction of the tonal range
  double rangeInLightness;        // L*, after smoothing
  double largestDeviationFromAim; // fraction of the tonal range
  std::optional<NoiseAwareSmoothing::Result> smoothing;

  // What the report says of the sheet the chart was measured from.
  struct Printed {
    bool throughACorrection = false;  // not the first, uncorrected print
    bool copiesAgreeExactly = false;  // copies measured, but no noise among them
    // How far the print was off aim at every level, through the curve it was
    // printed through as drawn, and where (normalized input): between the
    // chart's steps a drawing can miss what the steps show.
    std::optional<double> offAimAsDrawn;
    double offAimAsDrawnAt = 0.0;
  };
  // The print's largest distance from the aim: at the steps, or at any level
  // as drawn, whichever is larger.
  double offAim(const Printed& printed) const;
  std::string report(const Printed& printed) const;
  std::string report() const;
};

}  // namespace tool
