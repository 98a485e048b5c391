/*
 * Maps fractions from 0 to 1 onto the integer levels of a point curve.
 */
#include "main/curves/PointCurveGrid.hpp"

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

// With 256 levels the largest is 255, so 0.5 gives 127.5 and rounds to 128.
std::int64_t quantize(double v, std::int64_t largest) {
  const double clamped = v <= 0.0 ? 0.0 : std::min(v, 1.0);
  return static_cast<std::int64_t>(std::round(clamped * static_cast<double>(largest)));
}

}  // namespace

// Two levels at least keep maxInput and maxOutput above zero, since the normalizing methods divide
// by them.
PointCurveGrid::PointCurveGrid(std::int64_t inputLevels_, std::int64_t outputLevels_)
    : inputLevels(std::max<std::int64_t>(2, inputLevels_)), outputLevels(std::max<std::int64_t>(2, outputLevels_)) {}

std::int64_t PointCurveGrid::quantizeInput(double x) const { return quantize(x, maxInput()); }

std::int64_t PointCurveGrid::quantizeOutput(double y) const { return quantize(y, maxOutput()); }

}  // namespace tool
