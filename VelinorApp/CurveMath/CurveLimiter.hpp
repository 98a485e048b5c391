#pragma once
// Stretches the steps from mainLowLimit up to (not including) mainHighLimit of
// every channel to the full 256 steps.

#include <optional>
#include <vector>

namespace app {

class CurveLimiter {
 public:
  // No output at all for a negative low limit, a high limit below the low one,
  // or a high limit past the end of any channel.
  CurveLimiter(std::vector<std::vector<double>> inputCurve, long mainLowLimit, long mainHighLimit);

  std::vector<std::vector<double>> inputCurve;
  long mainLowLimit = 0;
  long mainHighLimit = 0;
  std::optional<std::vector<double>> limitXValues;
  std::optional<std::vector<std::vector<double>>> limitedSubrange;
  std::optional<std::vector<std::vector<double>>> outputCurve;
};

// The positions k / (m - 1) of m kept values.
std::vector<double> limiterPositions(long m);

}  // namespace app
