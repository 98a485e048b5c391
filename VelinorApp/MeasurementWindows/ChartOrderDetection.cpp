/*
 * Finds out whether a series of Lab readings holds several runs one after another, and regroups
 * such a series so that matching readings sit side by side. detectedReplicateCount tries the
 * possible run counts through deinterleaved and compares how far L* moves against its overall
 * direction.
 */
#include "VelinorApp/MeasurementWindows/ChartOrderDetection.hpp"

#include <cmath>

namespace app {

namespace {

// The L* steps that run against the direction from first to last.
double againstDirection(const std::vector<shared::CIELab>& list, double direction) {
  double sum = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const double step = list[i].L - list[i - 1].L;
    if (step * direction < 0) sum += std::fabs(step);
  }
  return sum;
}

}  // namespace

std::vector<shared::CIELab> deinterleaved(const std::vector<shared::CIELab>& measurements, std::size_t groups) {
  const std::size_t n = measurements.size();
  if (groups == 0 || n % groups != 0) return measurements;
  const std::size_t columns = n / groups;
  std::vector<shared::CIELab> out(n);
  // With 6 readings in 2 groups, positions 0 to 5 are filled from 0, 3, 1, 4, 2, 5.
  for (std::size_t i = 0; i < columns; ++i)
    for (std::size_t j = 0; j < groups; ++j) out[i * groups + j] = measurements[i + j * columns];
  return out;
}

std::optional<std::size_t> detectedReplicateCount(const std::vector<shared::CIELab>& measurements) {
  const std::size_t n = measurements.size();
  if (n <= 5) return std::nullopt;
  const double direction = measurements.back().L - measurements.front().L;
  const double asRead = againstDirection(measurements, direction);
  std::optional<std::size_t> best;
  double bestSum = 0;
  for (std::size_t r = 2; r <= n / 2; ++r) {
    if (n % r != 0) continue;
    const double sum = againstDirection(deinterleaved(measurements, r), direction);
    if (!best || sum < bestSum) {
      best = r;
      bestSum = sum;
    }
  }
  // For L* 0, 50, 100, 0, 50, 100 the sum as read is 100; two groups bring it to 0, three leave it
  // at 100, so 2 is returned.
  if (best && asRead > 0 && bestSum < asRead / 2) return best;
  return std::nullopt;
}

}  // namespace app
