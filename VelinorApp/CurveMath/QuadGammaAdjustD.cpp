/*
 * Re-times ink channels along a gamma curve by handing a 256-step correction to the binary
 * linearization.
 */
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"

#include <cmath>

namespace app {

void QuadGammaAdjustD::apply() {
  if (ramp.size() != 256) return;
  std::vector<double> correction(256);
  // With gamma 2, a ramp value of 0.25 becomes 100 * 0.5 = 50.
  for (std::size_t k = 0; k < 256; ++k) correction[k] = 100 * std::pow(ramp[k], 1 / gammaAdjustment);
  v2BinaryLinearization linearization;
  linearization.targetValues = correction;
  // The member ramp hides the function, hence app::. The step is 100 / 255.
  linearization.lookupTableIndices = app::ramp(256, 0, 0.39215686274509803);
  linearization.inputValuesToLinearize = inputValues;
  linearization.forDN = dn;
  auto result = linearization.linearize(inputValues);
  if (result.empty() && !inputValues.empty()) return;
  output = std::move(result);
}

}  // namespace app
