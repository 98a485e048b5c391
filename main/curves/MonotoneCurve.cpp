/*
 * Builds a monotone cubic curve through samples and evaluates, inverts and samples it. The
 * constructor validates the points, finds the direction and computes one tangent per point in m;
 * value and inverse then both go through hermite, so they describe the same curve. x, y, m and
 * direction depend on each other but are public, and changing one after construction leaves the
 * others stale.
 */
#include "main/curves/MonotoneCurve.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Numbers.hpp"

namespace tool {

MonotoneCurve::MonotoneCurve(std::vector<double> x_, std::vector<double> y_)
    : x(std::move(x_)), y(std::move(y_)), direction(Direction::flat) {
  using Kind = BuildError::Kind;
  if (x.size() < 2 || y.size() != x.size()) {
    const auto count = static_cast<std::int64_t>(std::min(x.size(), y.size()));
    throw BuildError(Kind::tooFewPoints, count,
                     "a monotone curve needs at least 2 points, got " + std::to_string(count));
  }
  const std::size_t n = x.size();
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
      throw BuildError(Kind::nonFinite, static_cast<std::int64_t>(i), "sample " + std::to_string(i) + " is not finite");
  // The negated comparison rejects equal neighbours too, so the divisions by x differences further
  // down can't hit zero.
  for (std::size_t i = 1; i < n; ++i)
    if (!(x[i] > x[i - 1]))
      throw BuildError(Kind::xNotStrictlyIncreasing, static_cast<std::int64_t>(i),
                       "x values must strictly increase: x[" + std::to_string(i) +
                           "] = " + platform::shortestDescription(x[i]) + " is not greater than " +
                           platform::shortestDescription(x[i - 1]));
  // The first change in y decides the direction, so a level start is allowed: 0, 0, 1 is
  // increasing. If nothing changes, the curve stays flat.
  for (std::size_t i = 1; i < n; ++i) {
    if (y[i] != y[i - 1]) {
      direction = y[i] > y[i - 1] ? Direction::increasing : Direction::decreasing;
      break;
    }
  }
  if (direction != Direction::flat) {
    for (std::size_t i = 1; i < n; ++i) {
      const bool against = direction == Direction::increasing ? y[i] < y[i - 1] : y[i] > y[i - 1];
      if (against)
        throw BuildError(Kind::yNotMonotone, static_cast<std::int64_t>(i),
                         "y values must be monotone (non-strict); the run reverses at index " + std::to_string(i));
    }
  }
  std::vector<double> d(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
  m.assign(n, 0.0);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Interior tangents start as the mean of both neighbouring slopes, or zero beside a level
  // segment.
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0.0 ? 0.0 : (d[k - 1] + d[k]) / 2.0;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // Both ends of a level segment need zero tangents, or the cubic would bulge between two equal
    // samples.
    if (d[k] == 0.0) {
      m[k] = 0.0;
      m[k + 1] = 0.0;
      continue;
    }
    const double a = m[k] / d[k];
    const double b = m[k + 1] / d[k];
    const double sum = a * a + b * b;
    // Keeping (a, b) within a circle of radius 3 is enough for the segment to be monotone. For a =
    // 4 and b = 3 the sum is 25 and t is 0.6, giving 2.4 and 1.8. The next segment starts from the
    // reduced m[k + 1].
    if (sum > 9.0) {
      const double t = 3.0 / std::sqrt(sum);
      m[k] = d[k] * (a * t);
      m[k + 1] = (b * t) * d[k];
    }
  }
}

// s runs from 0 to 1 across segment k; the tangents are slopes per unit of x, hence the factor h.
double MonotoneCurve::hermite(std::size_t k, double s) const {
  const double h = x[k + 1] - x[k];
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * y[k] + (s3 - 2 * s2 + s) * h * m[k] + (3 * s2 - 2 * s3) * y[k + 1] +
         (s3 - s2) * h * m[k + 1];
}

double MonotoneCurve::value(double u) const {
  const std::size_t n = x.size();
  if (u <= x[0]) return y[0];
  if (u >= x[n - 1]) return y[n - 1];
  std::size_t lo = 0, hi = n - 1;
  // The bisection keeps x[lo] <= u < x[hi] and ends with neighbouring indices, so lo names the
  // segment.
  while (hi - lo >= 2) {
    const std::size_t mid = (lo + hi) / 2;
    if (u >= x[mid]) lo = mid; else hi = mid;
  }
  return hermite(lo, (u - x[lo]) / (x[lo + 1] - x[lo]));
}

std::optional<double> MonotoneCurve::inverse(double v) const {
  // A flat curve has no unique answer. Otherwise targets beyond the y range are held to the nearer
  // end.
  if (direction == Direction::flat) return std::nullopt;
  const bool increasing = direction == Direction::increasing;
  if (increasing) {
    if (v <= y.front()) return x.front();
    if (v >= y.back()) return x.back();
  } else {
    if (v >= y.front()) return x.front();
    if (v <= y.back()) return x.back();
  }
  // An exact sample value returns its own x without rounding; on an interior plateau that is the
  // left end.
  for (std::size_t i = 0; i < y.size(); ++i)
    if (y[i] == v) return x[i];
  for (std::size_t k = 0; k + 1 < y.size(); ++k) {
    const double low = std::min(y[k], y[k + 1]), high = std::max(y[k], y[k + 1]);
    if (!(v >= low && v <= high)) continue;
    if (y[k] == y[k + 1]) return x[k];
    double lo = 0.0, hi = 1.0;
    // Each of the 80 halvings keeps the half containing v, which narrows the interval to the
    // limits of a double.
    for (int step = 0; step < 80; ++step) {
      const double mid = (lo + hi) / 2.0;
      const double h = hermite(k, mid);
      if (increasing ? h < v : h > v) lo = mid; else hi = mid;
    }
    return x[k] + (x[k + 1] - x[k]) * (lo + hi) / 2.0;
  }
  // A NaN target ends up here, because it fails every comparison above.
  return std::nullopt;
}

std::vector<double> MonotoneCurve::resampled(std::int64_t count) const {
  if (count <= 0) return {};
  if (count == 1) return {value(x.front())};
  std::vector<double> result(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    result[static_cast<std::size_t>(i)] =
        value(static_cast<double>(i) / static_cast<double>(count - 1) * (xMax() - xMin()) + xMin());
  return result;
}

std::vector<std::uint16_t> MonotoneCurve::quantized16Bit(std::int64_t count) const {
  std::vector<std::uint16_t> result;
  // Clamping comes before the cast, so overshoot can't wrap around: 1.2 becomes 65535, and 0.5
  // gives 32767.5, rounded to 32768.
  for (double v : resampled(count))
    result.push_back(v <= 0.0 ? 0 : static_cast<std::uint16_t>(std::round(std::min(v, 1.0) * 65535.0)));
  return result;
}

}  // namespace tool
