/*
 * Computes percent limits in two stages. The measured channels are sorted by density range and the
 * last one is cut where its L* levels off; that L* and the lightest starting tone then fix evenly
 * spaced targets, which are looked up in each remaining ramp. Sorting touches only a list of
 * indices, so results land in the callers' channel order.
 */
#include "VelinorApp/CurveMath/AutoInkLimitDistributor.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

std::vector<double> lightnessOf(const v2InkChannelSettings& channel) {
  std::vector<double> l;
  for (const auto& lab : channel.measurements) l.push_back(lab.L);
  return l;
}

}  // namespace

std::pair<double, double> saturationLimit(const std::vector<double>& L) {
  if (L.empty()) return {100, 0};
  const double minimum = *std::min_element(L.begin(), L.end());
  std::size_t j = 0;
  while (j + 1 < L.size() && !(L[j] - minimum <= 1)) ++j;
  // For {95, 50, 20.5, 20} the minimum is 20 and j stops at 2, giving 2 / 3 * 100 = 66.7 percent.
  double limit = L.size() == 1 ? 100 : static_cast<double>(j) / static_cast<double>(L.size() - 1) * 100;
  limit = std::clamp(limit, 1.0, 100.0);
  return {limit, L[j]};
}

double limitPercent(double t, const std::vector<double>& L) {
  if (L.empty()) return 100;
  if (t >= L[0]) return 1;
  // A target darker than anything the ramp reaches leaves the ink unrestricted.
  if (L.size() == 1 || t < *std::min_element(L.begin(), L.end())) return 100;
  for (std::size_t i = 0; i + 1 < L.size(); ++i) {
    if (L[i] >= t && t >= L[i + 1]) {
      const double d = L[i] == L[i + 1] ? 0 : (L[i] - t) / (L[i] - L[i + 1]);
      // For t = 45 in {90, 60, 30}, i is 1 and d is 0.5, so the limit is 1.5 / 2 * 100 = 75.
      const double limit = (static_cast<double>(i) + d) / static_cast<double>(L.size() - 1) * 100;
      return limit < 100 ? std::max(limit, 1.0) : 100;
    }
  }
  return 100;
}

std::vector<double> AutoInkLimitDistributor::distribute(
    const std::vector<std::shared_ptr<v2InkChannelSettings>>& channels) {
  std::vector<double> result(channels.size(), 100.0);
  std::vector<std::size_t> active;
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (channels[i] && !channels[i]->measurements.empty()) active.push_back(i);
  if (active.empty()) return result;
  // A range that is not a number sorts first, keeping the order strict.
  auto range = [&](std::size_t i) {
    const double r = channels[i]->densityRange;
    return std::isnan(r) ? -INFINITY : r;
  };
  // Stability keeps channel order among equal ranges, so the later of two equals counts as darker.
  std::stable_sort(active.begin(), active.end(), [&](std::size_t l, std::size_t r) { return range(l) < range(r); });
  const std::size_t darkest = active.back();
  const auto [Ld, Lsat] = saturationLimit(lightnessOf(*channels[darkest]));
  result[darkest] = Ld;
  const std::size_t N = active.size();
  if (N == 1) return result;
  double W = channels[active[0]]->measurements.front().L;
  for (std::size_t index : active) W = std::max(W, channels[index]->measurements.front().L);
  for (std::size_t k = 0; k + 1 < N; ++k) {
    // With W = 95, Lsat = 20 and N = 3 the targets are 70 and 45, leaving 20 itself to the darkest
    // ink.
    const double target = W - static_cast<double>(k + 1) * (W - Lsat) / static_cast<double>(N);
    result[active[k]] = limitPercent(target, lightnessOf(*channels[active[k]]));
  }
  return result;
}

}  // namespace app
