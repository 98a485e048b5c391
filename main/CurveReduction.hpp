#pragma once
#include <cstdint>

#include "main/CorrectionCurve.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "main/curves/ErrorBasis.hpp"
#include "main/curves/PointCurveGrid.hpp"
#include "main/curves/ReducedCurve.hpp"
#include "main/presets/AdobeCameraRaw.hpp"

namespace tool {

// Turns a dense correction into at most pointCap control points on a tone-curve
// grid, placing them where the predicted Lightroom render misses most. The
// outputs are always the correction's own values at the chosen inputs.
class CurveReduction {
 public:
  struct Options {
    // Applies the rules: cap at least 2, tolerance not negative or NaN,
    // at least 16 error samples.
    explicit Options(std::int64_t pointCap = AdobeCameraRaw::maxControlPoints,
                     double toleranceInEightBitSteps = 1.0,
                     PointCurveGrid grid = PointCurveGrid::adobeToneCurvePV2012(),
                     PointCurveInterpolation::Model interpolation = PointCurveInterpolation::lightroom,
                     std::int64_t errorSampleCount = 1024, ErrorBasis errorBasis = ErrorBasis::allInputs);

    std::int64_t pointCap;
    double toleranceInEightBitSteps;
    PointCurveGrid grid;
    PointCurveInterpolation::Model interpolation;
    std::int64_t errorSampleCount;
    ErrorBasis errorBasis;
  };

  // Greedy reduction; never throws on a valid curve.
  static ReducedCurve reduce(const CorrectionCurve& correction, const Options& options = Options());
  // pointCount points at evenly spaced grid inputs.
  static ReducedCurve evenlySpaced(const CorrectionCurve& correction, std::int64_t pointCount,
                                   const Options& options = Options());
};

}  // namespace tool
