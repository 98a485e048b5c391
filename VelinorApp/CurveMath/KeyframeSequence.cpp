/*
 * Gives the value at a time from keys kept in two parallel arrays, sorted once in the constructor.
 * Sampling clamps outside the key range, finds the enclosing segment by binary search, then blends
 * linearly or with tangents taken from neighbouring keys.
 */
#include "VelinorApp/CurveMath/KeyframeSequence.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace app {

KeyframeSequence::KeyframeSequence(const std::vector<double>& values, const std::vector<double>& times) {
  const std::size_t n = std::min(values.size(), times.size());
  std::vector<std::size_t> order;
  order.reserve(n);
  // A NaN time would break the strict ordering that the sort and the later binary search need.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isnan(times[i])) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return times[l] < times[r]; });
  times_.reserve(order.size());
  values_.reserve(order.size());
  for (std::size_t i : order) {
    times_.push_back(times[i]);
    values_.push_back(values[i]);
  }
}

// Finite-difference (Catmull-Rom) tangent per unit of time; one-sided at the
// ends, 0 across keys that share a time.
double KeyframeSequence::tangent(std::size_t i) const {
  // Needs at least one key, or the subtraction wraps; sample returns early when there are none.
  const std::size_t last = times_.size() - 1;
  const std::size_t lo = i == 0 ? 0 : i - 1;
  const std::size_t hi = i == last ? last : i + 1;
  const double dt = times_[hi] - times_[lo];
  if (!(dt > 0)) return 0;
  const double slope = (values_[hi] - values_[lo]) / dt;
  return std::isfinite(slope) ? slope : 0;
}

std::optional<double> KeyframeSequence::sample(double time) const {
  if (times_.empty()) return std::nullopt;
  if (std::isnan(time)) return values_.front();
  if (time <= times_.front()) return values_.front();
  if (time >= times_.back()) return values_.back();
  // The segment i with times_[i] <= time < times_[i + 1]; never zero-width.
  const auto upper = std::upper_bound(times_.begin(), times_.end(), time);
  // The clamps above leave time strictly inside the range, so upper is neither begin nor end and
  // both indices are valid.
  const std::size_t i1 = static_cast<std::size_t>(upper - times_.begin());
  const std::size_t i0 = i1 - 1;
  const double t0 = times_[i0];
  const double t1 = times_[i1];
  const double y0 = values_[i0];
  const double y1 = values_[i1];
  // Also keeps an infinite y1 from making 0 * infinity, a NaN, at the key itself.
  if (time == t0) return y0;
  const double h = t1 - t0;
  const double u = (time - t0) / h;
  if (mode_ == InterpolationMode::linear) return y0 + (y1 - y0) * u;
  const double u2 = u * u;
  const double u3 = u2 * u;
  // Written from y0 so a flat stretch stays exactly flat.
  const double h10 = u3 - 2 * u2 + u;
  const double h01 = -2 * u3 + 3 * u2;
  const double h11 = u3 - u2;
  // Multiplying by h turns tangents per unit of time into tangents per segment. Values 0, 1, 4 at
  // times 0, 1, 2 sampled at 0.5 give 0.5 + (0.125 * 1 - 0.125 * 2) = 0.375.
  return y0 + (y1 - y0) * h01 + h * (h10 * tangent(i0) + h11 * tangent(i1));
}

}  // namespace app
