/*
 * Resamples all channels at the same target positions, so each target needs one table search whose
 * two neighbouring steps and table entries serve every channel. For digital negatives the channels
 * are reversed on the way in and the results on the way out.
 */
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"

#include "VelinorApp/Common/BinarySearch.hpp"

#include <algorithm>
#include <cmath>

namespace app {

std::vector<std::vector<double>> v2BinaryLinearization::linearize(
    const std::vector<std::vector<double>>& input) const {
  if (input.empty()) return {};
  const std::size_t b = input[0].size();
  if (lookupTableIndices.size() != b) return {};
  std::vector<std::vector<double>> channels;
  channels.reserve(input.size());
  for (const auto& channel : input) {
    if (channel.size() < b) return {};
    channels.emplace_back(channel.begin(), channel.begin() + static_cast<long>(b));
    if (forDN) std::reverse(channels.back().begin(), channels.back().end());
  }
  std::vector<std::vector<double>> result(channels.size(), std::vector<double>(b, 0.0));
  // Targets beyond b are ignored, and steps without a target stay 0. With b = 0 the loop never
  // runs, so b - 1 below cannot wrap around.
  const std::size_t steps = std::min(targetValues.size(), b);
  for (std::size_t i = 0; i < steps; ++i) {
    const double t = targetValues[i];
    const std::size_t k = binarySearch(lookupTableIndices, t);
    const std::size_t k2 = std::min(k + 1, b - 1);
    const double e = lookupTableIndices[k];
    const double f = lookupTableIndices[k2];
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const double h = channels[c][k];
      const double m = channels[c][k2];
      double out;
      if (h == 0 && m == 0) {
        out = 0;
      } else if (t != e) {
        // With table entries 20 and 30, channel values 0.4 and 0.6 and target 25, this gives 0.2 /
        // 10 * 5 + 0.4 = 0.5.
        const double v = (m - h) / (f - e) * (t - e) + h;
        // At the last step k2 equals k and the division is 0 / 0; the same check catches equal
        // table entries, and the lower step's value is used.
        out = std::isfinite(v) ? v : h;
      } else {
        out = h;
      }
      result[c][i] = out;
    }
  }
  // Always back in the caller's step order, however many targets there were.
  if (forDN)
    for (auto& channel : result) std::reverse(channel.begin(), channel.end());
  return result;
}

}  // namespace app
