#pragma once
#include <cstdint>
#include <vector>

namespace tool {

// One-dimensional smoothing and resampling of measured values. Pure functions;
// inputs are never changed.
class MeasurementSmoothing {
 public:
  // Symmetric tricube-weighted moving average; the window shrinks at the ends.
  static std::vector<double> loess(const std::vector<double>& values, std::int64_t window);
  // The resamplers need count >= 2 and x, y of one length (at least 2 for
  // linear); they throw std::invalid_argument otherwise.
  static std::vector<double> linearResample(const std::vector<double>& x, const std::vector<double>& y,
                                            std::int64_t count);
  static std::vector<double> boxDesample(const std::vector<double>& values, std::int64_t factor);
  static std::vector<double> pchipResample(const std::vector<double>& x, const std::vector<double>& y,
                                           std::int64_t count);
  // percent: the block size, truncated, at least 2 below 3. Throws
  // std::invalid_argument for a percent that is not finite.
  static std::vector<double> splineSmooth(const std::vector<double>& values, double percent, std::int64_t count);
  static std::vector<double> smoothChannel(const std::vector<double>& x, const std::vector<double>& y,
                                           std::int64_t loessWindow, double splinePercent = 4.0,
                                           std::int64_t count = 256);
};

}  // namespace tool
