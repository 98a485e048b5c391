/*
 * Applies one factor to a set of curves, returning new curves in the same order and leaving the
 * input untouched.
 */
#include "VelinorApp/CurveMath/ScaledCurves.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"

namespace app {

std::vector<std::vector<double>> scaledCurves(const std::vector<std::vector<double>>& curves, double factor) {
  std::vector<std::vector<double>> result;
  result.reserve(curves.size());
  for (const auto& curve : curves) result.push_back(scaled(curve, factor));
  return result;
}

}  // namespace app
