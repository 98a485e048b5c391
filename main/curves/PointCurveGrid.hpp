#pragma once
#include <cstdint>

namespace tool {

// The integer grid of a point curve. Camera Raw's process-2012 tone curve is
// 256 × 256.
struct PointCurveGrid {
  std::int64_t inputLevels;
  std::int64_t outputLevels;

  // Each count is raised to at least 2.
  PointCurveGrid(std::int64_t inputLevels_, std::int64_t outputLevels_);

  static PointCurveGrid adobeToneCurvePV2012() { return {256, 256}; }
  static PointCurveGrid unquantized() { return {65536, 65536}; }

  std::int64_t maxInput() const { return inputLevels - 1; }
  std::int64_t maxOutput() const { return outputLevels - 1; }
  double outputResolution() const { return 1.0 / static_cast<double>(maxOutput()); }

  // Clamped to 0 ... 1, scaled, rounded half away from zero.
  std::int64_t quantizeInput(double x) const;
  std::int64_t quantizeOutput(double y) const;
  double normalizedInput(std::int64_t i) const { return static_cast<double>(i) / static_cast<double>(maxInput()); }
  double normalizedOutput(std::int64_t o) const { return static_cast<double>(o) / static_cast<double>(maxOutput()); }

  bool operator==(const PointCurveGrid&) const = default;
};

}  // namespace tool
