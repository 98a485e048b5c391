#pragma once
#include <cstdint>
#include <vector>

namespace tool {

// One tonal step of a measured chart.
struct StepReading {
  std::int64_t stepIndex;
  double input;      // percent / 100: 0 bare paper, 1 full ink
  double lightness;  // L*: median of the readings, or the file's per-step value
  std::vector<double> readings;  // sorted ascending

  double spread() const { return readings.empty() ? 0.0 : readings.back() - readings.front(); }
  bool operator==(const StepReading&) const = default;
};

}  // namespace tool
