/*
 * Cuts a Lab ramp to its first points and splines the L*, a* and b* columns separately onto an
 * even grid. Both the constructor and setLimit cut first and resample second, since the resampling
 * reads the kept values and their x positions.
 */
#include "VelinorApp/CurveMath/ColorInkLimiter.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"

#include <cmath>

namespace app {

ColorInkLimiter::ColorInkLimiter(const std::vector<shared::CIELab>& lab, double limitPercent)
    : inputLABValues(lab), limit(limitPercent) {
  keep(limitPercent);
  updateLimitedOutput();
}

void ColorInkLimiter::keep(double newLimit) {
  limitXValues.clear();
  limitedLABValues.clear();
  // Checked before the cast, which is undefined for values a long cannot hold. The + 1 admits
  // fractions above the size: 101 points accept 101.9, which truncates to 101, but not 102.
  if (!std::isfinite(newLimit) || newLimit < 0 || newLimit >= static_cast<double>(inputLABValues.size()) + 1) return;
  const auto kept = static_cast<long>(newLimit);
  limitXValues = normalizedToUnitRange(ramp(kept, 0, 1));
  limitedLABValues.assign(inputLABValues.begin(), inputLABValues.begin() + kept);
}

void ColorInkLimiter::setLimit(double newLimit) {
  if (std::isnan(newLimit)) return;
  if (newLimit <= 0) {
    limit = 0;
    limitedLABValues.clear();
    ouputLimitedCIELab.clear();
    outputLimitedLabL.clear();
    return;
  }
  // Only this path clamps; the constructor passes its limit on as given.
  limit = newLimit > 100 ? 100 : newLimit;
  keep(limit);
  updateLimitedOutput();
}

void ColorInkLimiter::updateLimitedOutput() {
  ouputLimitedCIELab.clear();
  outputLimitedLabL.clear();
  // A spline through fewer than two points says nothing about the ramp.
  if (limitedLABValues.size() < 2 || limitXValues.size() != limitedLABValues.size()) return;
  const auto columns = labColumns(limitedLABValues);
  const std::vector<double> xs = normalizedToUnitRange(limitXValues);
  std::array<std::vector<double>, 3> out;
  for (std::size_t c = 0; c < 3; ++c) out[c] = FWInterpolateD::resample(xs, columns[c], 1.0 / 101, "Spline");
  outputLimitedLabL = out[0];
  ouputLimitedCIELab = labTriples(out);
}

}  // namespace app
