#include "VelinorApp/Linearization/ChartOrderDetection.hpp"

#include <cmath>

namespace app {

namespace {

// How far a list runs against its own direction: for a list that runs light
// to dark (first L* at least the last) the sum of its rises, otherwise the
// sum of its falls.
double reversal(const std::vector<shared::CIELab>& list) {
  if (list.size() < 2) return 0;
  const bool lightToDark = list.front().L >= list.back().L;
  double sum = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const double step = list[i].L - list[i - 1].L;
    if (lightToDark ? step > 0 : step < 0) sum += std::fabs(step);
  }
  return sum;
}

}  // namespace

std::vector<shared::CIELab> deinterleaved(const std::vector<shared::CIELab>& measurements, std::size_t groups) {
  const std::size_t n = measurements.size();
  if (groups == 0 || n % groups != 0) return measurements;
  const std::size_t columns = n / groups;
  std::vector<shared::CIELab> out(n);
  for (std::size_t i = 0; i < columns; ++i)
    for (std::size_t j = 0; j < groups; ++j) out[i * groups + j] = measurements[i + j * columns];
  return out;
}

std::optional<std::size_t> detectedReplicateCount(const std::vector<shared::CIELab>& measurements) {
  const std::size_t n = measurements.size();
  if (n < 6) return std::nullopt;
  const double asRead = reversal(measurements);
  if (!(asRead > 0)) return std::nullopt;
  std::optional<std::size_t> best;
  double bestSum = 0;
  for (std::size_t g = 2; g <= n / 2; ++g) {
    if (n % g != 0) continue;
    const double sum = reversal(deinterleaved(measurements, g));
    if (!best || sum < bestSum) {
      best = g;
      bestSum = sum;
    }
  }
  if (best && bestSum < asRead / 2) return best;
  return std::nullopt;
}

}  // namespace app
