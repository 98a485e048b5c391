#include "VelinorApp/CurveMath/CurveLimiter.hpp"

#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

std::vector<double> limiterPositions(long m) {
  std::vector<double> positions;
  for (long k = 0; k < m; ++k) positions.push_back(static_cast<double>(k) / static_cast<double>(m - 1));
  return positions;
}

CurveLimiter::CurveLimiter(std::vector<std::vector<double>> curve, long low, long high)
    : inputCurve(std::move(curve)), mainLowLimit(low), mainHighLimit(high) {
  // One kept step has no positions to stretch between (k / (m − 1) is 0 / 0):
  // a band needs two steps, else there is no output.
  if (low < 0 || high - low < 2) return;
  for (const auto& channel : inputCurve)
    if (static_cast<std::size_t>(high) > channel.size()) return;
  limitXValues = limiterPositions(high - low);
  std::vector<std::vector<double>> kept;
  std::vector<std::vector<double>> stretched;
  for (const auto& channel : inputCurve) {
    kept.emplace_back(channel.begin() + low, channel.begin() + high);
    stretched.push_back(FWInterpolateD::resample(*limitXValues, kept.back(), 0.00390625, "Linear"));
  }
  limitedSubrange = std::move(kept);
  outputCurve = std::move(stretched);
}

}  // namespace app
