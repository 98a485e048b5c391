/*
 * Smooths and resamples lists of measured values. smoothChannel chains the rest: a weighted moving
 * average over the readings, linear resampling onto an even grid, then block means joined by a
 * monotone cubic. Both resamplers step through evenly spaced positions from the first x to the
 * last with a segment index that only moves forward, so x has to be in ascending order; they don't
 * check this themselves.
 */
#include "main/curves/MeasurementSmoothing.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tool {

std::vector<double> MeasurementSmoothing::loess(const std::vector<double>& values, std::int64_t window) {
  const auto n = static_cast<std::int64_t>(values.size());
  if (window < 3 || n < 3) return values;
  std::vector<double> out(values.size());
  for (std::int64_t i = 0; i < n; ++i) {
    // The window is cut to what fits on both sides, so it stays centred and never leans inward
    // near an end. With 10 values and a window of 7, index 1 has e = 1 and w = 3, and index 0 is
    // copied as it is.
    const std::int64_t e = std::min(i, n - 1 - i);
    const std::int64_t w = std::min(window, 2 * e + 1);
    const auto at = static_cast<std::size_t>(i);
    if (w < 2) {
      out[at] = values[at];
      continue;
    }
    const std::int64_t h = w / 2;
    double weighted = 0.0, weights = 0.0;
    for (std::int64_t j = std::max<std::int64_t>(0, i - h); j <= std::min(n - 1, i + h); ++j) {
      // Distance is scaled so the outermost neighbours reach 1 and weigh nothing. A window of 5 (h
      // = 2) therefore blends in just the adjacent values, each at (1 - 0.125)^3, about 0.67.
      const double d = std::min(static_cast<double>(std::abs(i - j)) / static_cast<double>(h), 1.0);
      const double weight = std::pow(1.0 - d * d * d, 3);
      weighted += weight * values[static_cast<std::size_t>(j)];
      weights += weight;
    }
    // A NaN or infinity inside the window makes the sum non-finite; the reading is then kept
    // unsmoothed.
    out[at] = weights > 0 && std::isfinite(weighted) ? weighted / weights : values[at];
  }
  return out;
}

std::vector<double> MeasurementSmoothing::linearResample(const std::vector<double>& x, const std::vector<double>& y,
                                                         std::int64_t count) {
  if (count < 2 || x.size() != y.size() || x.size() < 2)
    throw std::invalid_argument("linear resampling needs two or more points and an output count of two or more");
  const std::size_t n = x.size();
  std::vector<double> out(static_cast<std::size_t>(count));
  std::size_t k = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    // The segment search below stops at n - 2, so k + 1 stays a valid index even if rounding puts
    // the last u slightly past the final x.
    const double u = static_cast<double>(i) * (x[n - 1] - x[0]) / static_cast<double>(count - 1) + x[0];
    while (k < n - 2 && u > x[k + 1]) ++k;
    const double g = x[k + 1] - x[k];
    // Two points at the same x give a zero gap; t = 0 takes the left one instead of dividing by
    // zero.
    const double t = g > 0 ? (u - x[k]) / g : 0.0;
    out[static_cast<std::size_t>(i)] = y[k] + t * (y[k + 1] - y[k]);
  }
  return out;
}

std::vector<double> MeasurementSmoothing::boxDesample(const std::vector<double>& values, std::int64_t factor) {
  const auto n = static_cast<std::int64_t>(values.size());
  if (factor <= 1 || factor >= n) return values;
  std::vector<double> out;
  // A remainder too short for a full block is dropped: 10 values with a factor of 4 give two
  // means, and the last two values count in neither.
  for (std::int64_t block = 0; block < n / factor; ++block) {
    double sum = 0.0;
    for (std::int64_t j = 0; j < factor; ++j) sum += values[static_cast<std::size_t>(block * factor + j)];
    out.push_back(sum / static_cast<double>(factor));
  }
  return out;
}

std::vector<double> MeasurementSmoothing::pchipResample(const std::vector<double>& x, const std::vector<double>& y,
                                                        std::int64_t count) {
  if (count < 2 || x.size() != y.size())
    throw std::invalid_argument("monotone resampling needs matching points and an output count of two or more");
  const std::size_t n = x.size();
  // One point gives a constant list, no points a list of zeros.
  if (n < 2) return std::vector<double>(static_cast<std::size_t>(count), n == 1 ? y[0] : 0.0);
  if (n == 2) return linearResample(x, y, count);
  std::vector<double> h(n - 1), delta(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    h[k] = x[k + 1] - x[k];
    delta[k] = h[k] > 0 ? (y[k + 1] - y[k]) / h[k] : 0.0;
  }
  std::vector<double> d(n);
  d[0] = delta[0];
  d[n - 1] = delta[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) {
    // Where the slope changes sign or is zero, a flat tangent keeps the curve from overshooting
    // the point.
    if (delta[k - 1] * delta[k] <= 0) {
      d[k] = 0;
      continue;
    }
    // A weighted harmonic mean leans toward the gentler slope, which preserves monotonicity. With
    // equal spacing, slopes 1 and 3 give 6 / (3 + 1) = 1.5, not 2.
    const double w1 = h[k - 1] + 2 * h[k], w2 = 2 * h[k - 1] + h[k];
    d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
  }
  std::vector<double> out(static_cast<std::size_t>(count));
  std::size_t k = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double u = static_cast<double>(i) * (x[n - 1] - x[0]) / static_cast<double>(count - 1) + x[0];
    while (k < n - 2 && u > x[k + 1]) ++k;
    double value = y[k];
    if (h[k] > 0) {
      const double s = (u - x[k]) / h[k], s2 = s * s, s3 = s2 * s;
      value = (2 * s3 - 3 * s2 + 1) * y[k] + (s3 - 2 * s2 + s) * h[k] * d[k] + (3 * s2 - 2 * s3) * y[k + 1] +
              (s3 - s2) * h[k] * d[k + 1];
    }
    out[static_cast<std::size_t>(i)] = value;
  }
  return out;
}

std::vector<double> MeasurementSmoothing::splineSmooth(const std::vector<double>& values, double percent,
                                                       std::int64_t count) {
  // The bound also keeps the cast below within the range of a 64-bit integer.
  if (!std::isfinite(percent) || std::abs(percent) > 1e15)
    throw std::invalid_argument("the spline block size must be a finite number");
  auto block = static_cast<std::int64_t>(std::trunc(percent));
  if (block < 3) block = 2;
  const std::vector<double> means = boxDesample(values, block);
  const auto n = static_cast<std::int64_t>(values.size());
  // boxDesample returns its input when the block reaches n, so the number of means alone wouldn't
  // show that no averaging took place. This exit also covers an empty list before values[0] is
  // read, and its result has the input's length, not count.
  if (means.size() < 2 || block >= n) return values;
  std::vector<double> kx = {0.0}, ky = {values[0]};
  for (std::size_t i = 0; i < means.size(); ++i) {
    // Each mean sits at the centre of its block, at 1.5, 5.5 and so on for a block of 4. The first
    // and last values are added as end points so that the curve spans 0 to n - 1.
    const double position = static_cast<double>(block) * static_cast<double>(i) + static_cast<double>(block - 1) / 2.0;
    if (position > 0) {
      kx.push_back(position);
      ky.push_back(means[i]);
    }
  }
  if (kx.back() < static_cast<double>(n - 1)) {
    kx.push_back(static_cast<double>(n - 1));
    ky.push_back(values.back());
  }
  return pchipResample(kx, ky, count);
}

std::vector<double> MeasurementSmoothing::smoothChannel(const std::vector<double>& x, const std::vector<double>& y,
                                                        std::int64_t loessWindow, double splinePercent,
                                                        std::int64_t count) {
  // Smoothing comes before resampling, so loessWindow counts original readings, while the spline
  // block counts points of the resampled grid.
  return splineSmooth(linearResample(x, loess(y, loessWindow), count), splinePercent, count);
}

}  // namespace tool
