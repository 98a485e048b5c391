#include "VelinorApp/CurveMath/v3SplineSmoother.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

#include <cmath>

namespace app {

v3SplineSmoother::v3SplineSmoother(std::vector<double> input, double factor, double outputCount)
    : inputArrayToSmooth(std::move(input)) {
  // Also bounds the filter length, which is allocated.
  if (!std::isfinite(factor) || factor < 1 || factor > 1e9) return;
  const long k = static_cast<long>(factor);
  const std::vector<double> filter(static_cast<std::size_t>(k), 1.0 / factor);
  const std::vector<double> blocks = desample(inputArrayToSmooth, filter, k);
  // One block has no spacing to normalise: it sits at 0 and the output is flat.
  const std::vector<double> positions =
      blocks.size() == 1 ? std::vector<double>{0.0}
                         : normalizedToUnitRange(linearRamp(static_cast<long>(blocks.size()), 0, 100));
  smoothedValues = FWInterpolateD::resample(positions, blocks, 1.0 / outputCount, "Spline");
}

}  // namespace app
