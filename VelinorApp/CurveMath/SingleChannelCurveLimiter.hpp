#pragma once
// The limiter for one channel, from step 0. A high limit above 255 yields no
// output (its positions and kept values differ in count).

#include <optional>
#include <vector>

namespace app {

class SingleChannelCurveLimiter {
 public:
  SingleChannelCurveLimiter(std::vector<double> inputCurve, long mainHighLimit);

  std::vector<double> inputCurve;
  long mainLowLimit = 0;
  long mainHighLimit = 0;
  std::optional<std::vector<double>> limitXValues;
  std::optional<std::vector<double>> limitedSubrange;
  std::optional<std::vector<double>> outputCurve;
};

}  // namespace app
