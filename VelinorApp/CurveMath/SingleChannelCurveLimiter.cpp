#include "VelinorApp/CurveMath/SingleChannelCurveLimiter.hpp"

#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

SingleChannelCurveLimiter::SingleChannelCurveLimiter(std::vector<double> curve, long high)
    : inputCurve(std::move(curve)), mainHighLimit(high) {
  // The positions also bound what is allocated.
  // As in CurveLimiter, fewer than two kept steps give no output.
  if (high < 2 || high > 65536) return;
  limitXValues = limiterPositions(high);
  const long keptHigh = high > 254 ? 255 : high;
  if (static_cast<std::size_t>(keptHigh) > inputCurve.size()) return;
  limitedSubrange = std::vector<double>(inputCurve.begin(), inputCurve.begin() + keptHigh);
  if (limitedSubrange->size() != limitXValues->size()) return;
  outputCurve = FWInterpolateD::resample(*limitXValues, *limitedSubrange, 0.00390625, "Linear");
}

}  // namespace app
