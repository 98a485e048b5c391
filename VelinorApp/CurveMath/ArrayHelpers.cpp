/*
 * Supplies the array arithmetic of the curve code as free functions that share no state and can be
 * called in any order.
 */
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"

#include <cmath>
#include <cstddef>

namespace app {

std::vector<double> ramp(long count, double start, double step) {
  if (count <= 0) return {};
  std::vector<double> result(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = start + static_cast<double>(i) * step;
  return result;
}

std::vector<double> linearRamp(long count, double first, double last) {
  // Dividing by count - 1 puts last on the final value: 5 values from 0 to 1 take steps of 0.25.
  return ramp(count, first, (last - first) / (static_cast<double>(count) - 1.0));
}

std::vector<double> desample(const std::vector<double>& input, const std::vector<double>& filter, long factor) {
  if (factor < 1) return {};
  const std::size_t n = input.size();
  const std::size_t p = filter.size();
  // Must precede the unsigned n - p below, which would wrap round for a short input.
  if (n < p) return input;
  const std::size_t f = static_cast<std::size_t>(factor);
  // Only windows lying wholly inside the input count: 10 values, a filter of 4 and a factor of 3
  // give 3 outputs, the last reading inputs 6 to 9.
  const std::size_t outputs = (n - p) / f + 1;
  std::vector<double> result(outputs, 0.0);
  for (std::size_t j = 0; j < outputs; ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < p; ++i) sum += input[j * f + i] * filter[i];
    result[j] = sum;
  }
  return result;
}

std::vector<double> scaled(const std::vector<double>& input, double factor) {
  std::vector<double> result(input);
  for (double& v : result) v *= factor;
  return result;
}

std::vector<double> normalizedToUnitRange(const std::vector<double>& input) {
  if (input.size() < 2) return input;
  double minimum = input[0];
  for (double v : input)
    if (v < minimum) minimum = v;
  double maximum = input[0];
  for (double v : input)
    if (v > maximum) maximum = v;
  const double range = maximum - minimum;
  std::vector<double> result(input);
  for (double& v : result) v = (v - minimum) / range;
  return result;
}

std::vector<double> normalizedBetweenEnds(const std::vector<double>& input) {
  if (input.empty()) return {};
  const double first = input.front();
  // The range keeps its sign, so a falling input also runs from 0 to 1: 100, 60, 20 becomes 0,
  // 0.5, 1. Inner values beyond the ends fall outside 0 to 1.
  const double range = input.back() - first;
  std::vector<double> result(input);
  for (double& v : result) v = (v - first) / range;
  return result;
}

std::vector<double> interpolatedAtPositions(const std::vector<double>& values, const std::vector<double>& positions,
                                            long count) {
  if (values.empty() || positions.size() < values.size() || count < 0) return {};
  const std::size_t points = values.size();
  std::vector<double> result(static_cast<std::size_t>(count));
  // Kept between outputs: x only grows, so the search moves on from the last segment and does not
  // restart.
  std::size_t m = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    const double x = static_cast<double>(i);
    if (x <= positions[0]) {
      result[i] = values[0];
    } else if (x > positions[points - 1]) {
      result[i] = values[points - 1];
    } else {
      while (m + 1 < points - 1 && !(x <= positions[m + 1])) ++m;
      while (m > 0 && !(positions[m] < x)) --m;
      // Here positions[m] < x <= positions[m + 1], so the divisor is above zero even when
      // positions repeat. Points (0, 0) and (10, 50) give 20 at x = 4.
      const double x0 = positions[m];
      const double x1 = positions[m + 1];
      result[i] = values[m] + (values[m + 1] - values[m]) * (x - x0) / (x1 - x0);
    }
  }
  return result;
}

double clippedToQuadRange(double value) {
  if (!(value > 0)) return 0;  // also not-a-number
  if (value > 65535) return 65535;
  return value;
}

}  // namespace app
