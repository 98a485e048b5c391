#pragma once
#include <optional>
#include <vector>

#include "main/CorrectionCurve.hpp"
#include "main/PointCurve.hpp"
#include "main/PointCurveInterpolation.hpp"

namespace tool {

// Scores the interpolation models against an observed render of a point curve.
class InterpolationIdentification {
 public:
  struct Score {
    PointCurveInterpolation::Model model;
    double largestErrorInEightBitSteps;
    double rootMeanSquareErrorInEightBitSteps;
    bool operator==(const Score&) const = default;
    // Ordered by the largest error alone.
    bool operator<(const Score& other) const {
      return largestErrorInEightBitSteps < other.largestErrorInEightBitSteps;
    }
  };
  struct Best {
    Score winner;
    double margin;  // runner-up's largest error minus the winner's
  };

  // Best first; ties keep the models' declaration order.
  static std::vector<Score> score(const PointCurve& pointCurve, const CorrectionCurve& observedRender);
  static std::optional<Best> best(const PointCurve& pointCurve, const CorrectionCurve& observedRender);
};

}  // namespace tool
