/*
 * Cuts an ink's Lab ramp at the limit, then stretches the kept part over the whole unit range and
 * resamples each column by spline.
 */
#include "VelinorApp/Linearization/ColorInkLimiter.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/Linearization/LabColumns.hpp"

#include <cmath>

namespace app {

ColorInkLimiter::ColorInkLimiter(const std::vector<shared::CIELab>& lab, double limitPercent) : limit(limitPercent) {
  // The limit is truncated, so with 21 values 21.9 still passes and keeps 21, while 22 is refused
  // and the outputs stay empty.
  if (!std::isfinite(limit) || limit < 0 || limit >= static_cast<double>(lab.size()) + 1) return;
  const std::size_t kept = static_cast<std::size_t>(limit);
  const auto columns = labColumns(std::vector<shared::CIELab>(lab.begin(), lab.begin() + static_cast<long>(kept)));
  const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(kept), 0, 1));
  outputLimitedLabL = FWInterpolateD::resample(xs, columns[0], 1.0 / 101, "Spline");
  outputLimitedLabA = FWInterpolateD::resample(xs, columns[1], 1.0 / 101, "Spline");
  outputLimitedLabB = FWInterpolateD::resample(xs, columns[2], 1.0 / 101, "Spline");
}

}  // namespace app
