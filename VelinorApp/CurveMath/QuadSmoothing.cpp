/*
 * Smooths each channel separately and returns the result without storing it in output. Integer
 * division makes settings 12 to 15 share window 3.
 */
#include "VelinorApp/CurveMath/QuadSmoothing.hpp"

#include "VelinorApp/CurveMath/GuassianWeightedMovingAverager.hpp"

namespace app {

std::vector<std::vector<double>> QuadSmoothing::smooth() const {
  if (windowSize <= 11) return input;
  std::vector<std::vector<double>> result;
  result.reserve(input.size());
  for (const auto& channel : input) result.push_back(GuassianWeightedMovingAverager::average(channel, windowSize / 4));
  return result;
}

}  // namespace app
