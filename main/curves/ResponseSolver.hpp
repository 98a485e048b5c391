#pragma once
#include <cstdint>
#include <string>

#include "main/curves/Aim.hpp"
#include "main/curves/MeasuredChart.hpp"
#include "main/curves/Smoothing.hpp"
#include "main/curves/SolvedRefinement.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// Turns a measured chart into the refinement that, placed before the process,
// makes the print follow the aim: smooth within the noise, normalise paper to
// 0 and full ink to 1, force monotone, fit a monotone curve and invert it.
class ResponseSolver {
 public:
  class SolveError : public platform::Error {
   public:
    enum class Kind { noRange, notInvertible };
    static SolveError noRange(double range);
    static SolveError notInvertible(const std::string& reason);
    Kind kind() const { return kind_; }

   private:
    SolveError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
  };

  // Throws SolveError and CorrectionCurve::BuildError (a sample count below 2).
  static SolvedRefinement solve(const MeasuredChart& chart, Aim aim = Aim::linearLightness,
                                Smoothing smoothing = Smoothing::fromMeasuredNoise(), std::int64_t sampleCount = 256);
};

}  // namespace tool
