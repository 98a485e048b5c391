#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// Chooses the widest loess window whose change to the readings stays within
// the noise the chart's replicates reveal, so only noise is removed.
class NoiseAwareSmoothing {
 public:
  struct Result {
    std::vector<double> values;
    std::int64_t window;  // 1: nothing smoothed
    double residual;
    double noiseLevel;
    bool reachedWindowLimit;
    // When smoothing was not attempted (too few values, no noise), an empty
    // residual: the summary then says so instead of claiming a window was tried.
    bool attempted = true;

    bool didSmooth() const { return window >= 5; }
    std::string summary() const;
  };

  static constexpr std::int64_t narrowestWindow = 5;
  static std::int64_t widestWindow(std::int64_t stepCount);

  static Result smooth(const std::vector<double>& values, double noiseLevel);
  static double rootMeanSquareDifference(const std::vector<double>& a, const std::vector<double>& b);
};

}  // namespace tool
