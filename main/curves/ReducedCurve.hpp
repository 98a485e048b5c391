#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "main/PointCurve.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "main/curves/ErrorBasis.hpp"

namespace tool {

// A correction reduced to control points, with its error figures (in 8-bit
// steps) and the warning the commands show.
struct ReducedCurve {
  PointCurve pointCurve;
  double largestErrorInEightBitSteps;
  ErrorBasis errorBasis;
  double largestErrorAtEightBitLevels;
  double denseFitErrorInEightBitSteps;
  double worstErrorAtInput;  // normalized input, not scaled
  double rootMeanSquareErrorInEightBitSteps;
  double requestedToleranceInEightBitSteps;
  PointCurveInterpolation::Model interpolation;
  std::int64_t pointCap;
  double largestClipInEightBitSteps;

  bool meetsTolerance() const { return largestErrorInEightBitSteps <= requestedToleranceInEightBitSteps; }
  bool isAtFormatLimit() const {
    return largestErrorInEightBitSteps <= 1.05 * denseFitErrorInEightBitSteps + 0.05;
  }
  std::optional<std::string> warning() const;
};

}  // namespace tool
