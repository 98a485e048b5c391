/*
 * Builds, reads and compares a tone correction kept as evenly spaced samples with straight lines
 * between them. New curves go through the constructor, which refuses short or non-finite lists, so
 * the other methods can divide by the sample count minus one and read the first and last sample
 * without a check. value() is the one place that interpolates; resampling, chaining and the
 * comparison of two curves are built on it. A method that alters a curve returns another one and
 * leaves its own samples as they were.
 */
#include "main/CorrectionCurve.hpp"

#include <algorithm>
#include <cmath>

#include "main/curves/MonotoneFit.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {
namespace {

// Standard decimal text of a double as the message shows it: nan, inf, -inf.
std::string describe(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return platform::shortestDescription(value);
}

}  // namespace

CorrectionCurve::BuildError CorrectionCurve::BuildError::tooFewSamples(std::int64_t count) {
  BuildError error(Kind::tooFewSamples,
                   "a correction curve needs at least 2 samples, got " + std::to_string(count));
  error.count_ = count;
  return error;
}

CorrectionCurve::BuildError CorrectionCurve::BuildError::nonFinite(std::int64_t index, double value) {
  BuildError error(Kind::nonFinite, "sample " + std::to_string(index) + " is not a finite number (" +
                                        describe(value) + ")");
  error.index_ = index;
  error.value_ = value;
  return error;
}

CorrectionCurve::BuildError CorrectionCurve::BuildError::notAPercentage(std::int64_t index, std::int64_t count,
                                                                       double value) {
  // index counts from 0 and the message from 1, so index 4 among 21 values reads "step 5 of 21".
  BuildError error(Kind::notAPercentage, "correctionCurveArray holds " + describe(value) + " at step " +
                                             std::to_string(index + 1) + " of " + std::to_string(count) +
                                             ", and its values are output percentages from 0 to 100");
  error.count_ = count;
  error.index_ = index;
  error.value_ = value;
  return error;
}

CorrectionCurve::CorrectionCurve(std::vector<double> samples) : samples_(std::move(samples)) {
  if (samples_.size() < 2) throw BuildError::tooFewSamples(static_cast<std::int64_t>(samples_.size()));
  for (std::size_t i = 0; i < samples_.size(); ++i)
    if (!std::isfinite(samples_[i])) throw BuildError::nonFinite(static_cast<std::int64_t>(i), samples_[i]);
}

CorrectionCurve CorrectionCurve::fromSDNCorrectionArray(const std::vector<double>& percent) {
  // Arithmetic may leave a stored 100 a rounding step above it.
  constexpr double margin = 1e-6;
  std::vector<double> samples;
  samples.reserve(percent.size());
  for (std::size_t i = 0; i < percent.size(); ++i) {
    const double v = percent[i];
    // The finite test has to stand beside the range tests: comparisons with NaN are false and
    // would let it through.
    if (!std::isfinite(v) || v < -margin || v > 100.0 + margin)
      throw BuildError::notAPercentage(static_cast<std::int64_t>(i), static_cast<std::int64_t>(percent.size()), v);
    // A value within the margin is not clamped: 100.0000005 becomes 1.000000005, for which
    // isInRange() answers false. A list of fewer than 2 values gets through this loop and is
    // refused by the constructor.
    samples.push_back(v / 100.0);
  }
  return CorrectionCurve(std::move(samples));
}

CorrectionCurve CorrectionCurve::identity(std::int64_t count) {
  // At least 2 samples, or the loop would divide 0 by 0.
  const std::int64_t n = std::max<std::int64_t>(2, count);
  std::vector<double> samples(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) samples[static_cast<std::size_t>(k)] = static_cast<double>(k) / static_cast<double>(n - 1);
  return CorrectionCurve(std::move(samples));
}

double CorrectionCurve::value(double x) const {
  // Inputs outside 0 ... 1 take the nearest end sample, but a non-finite input, even positive
  // infinity, takes the first one.
  if (!std::isfinite(x) || x <= 0.0) return samples_.front();
  if (x >= 1.0) return samples_.back();
  // With 5 samples and x = 0.3, p is 1.2: the result lies a fifth of the way from sample 1 to
  // sample 2, counted from 0.
  const double p = x * static_cast<double>(samples_.size() - 1);
  const auto i = static_cast<std::size_t>(std::floor(p));
  // Just below x = 1 the product can round up to the last index, where i + 1 would read past the
  // end.
  const std::size_t j = std::min(i + 1, samples_.size() - 1);
  return samples_[i] + (samples_[j] - samples_[i]) * (p - static_cast<double>(i));
}

CorrectionCurve CorrectionCurve::resampled(std::int64_t count) const {
  const std::int64_t n = std::max<std::int64_t>(2, count);
  std::vector<double> samples(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k)
    samples[static_cast<std::size_t>(k)] = value(static_cast<double>(k) / static_cast<double>(n - 1));
  return CorrectionCurve(std::move(samples));
}

CorrectionCurve CorrectionCurve::refined(const CorrectionCurve& refinement,
                                         std::optional<std::int64_t> sampleCount) const {
  // Without a given count the finer of the two curves sets it, so the result is not spaced more
  // coarsely than either.
  const std::int64_t n = std::max<std::int64_t>(2, sampleCount.value_or(std::max(count(), refinement.count())));
  std::vector<double> samples(static_cast<std::size_t>(n));
  // A refinement output outside 0 ... 1 is read by value() as this curve's end sample.
  for (std::int64_t k = 0; k < n; ++k)
    samples[static_cast<std::size_t>(k)] =
        value(refinement.value(static_cast<double>(k) / static_cast<double>(n - 1)));
  return CorrectionCurve(std::move(samples));
}

CorrectionCurve CorrectionCurve::composedWithPrecedingInversion() const {
  // An inversion first turns x into 1 - x, and on evenly spaced samples reading at 1 - x is the
  // same as reversing the list: {0, 0.2, 1} becomes {1, 0.2, 0}.
  return CorrectionCurve(std::vector<double>(samples_.rbegin(), samples_.rend()));
}

bool CorrectionCurve::isNonDecreasing() const {
  for (std::size_t k = 0; k + 1 < samples_.size(); ++k)
    if (samples_[k] > samples_[k + 1]) return false;
  return true;
}

CorrectionCurve CorrectionCurve::nonDecreasing() const {
  if (isNonDecreasing()) return *this;
  return CorrectionCurve(MonotoneFit::isotonic(samples_).values);
}

// Measures the drop between neighbours only: {0.5, 0.4, 0.3} gives 0.1 although the whole fall is
// 0.2. fallsMostAt() measures from the running peak instead.
double CorrectionCurve::largestReversal() const {
  double largest = 0.0;
  for (std::size_t k = 0; k + 1 < samples_.size(); ++k) largest = std::max(largest, samples_[k] - samples_[k + 1]);
  return largest;
}

std::optional<double> CorrectionCurve::fallsMostAt() const {
  constexpr double rounding = 1e-9;
  std::optional<double> at;
  // largest starts at the rounding limit, so falls up to 1e-9 leave the answer empty. For {0, 0.6,
  // 0.5, 0.4, 1} the peak stays 0.6, the fall grows to 0.2 at k = 3, and the answer is 3 / 4 =
  // 0.75.
  double peak = samples_.front(), largest = rounding;
  for (std::size_t k = 1; k < samples_.size(); ++k) {
    peak = std::max(peak, samples_[k]);
    if (peak - samples_[k] > largest) {
      largest = peak - samples_[k];
      at = static_cast<double>(k) / static_cast<double>(samples_.size() - 1);
    }
  }
  return at;
}

bool CorrectionCurve::isInRange() const {
  return std::all_of(samples_.begin(), samples_.end(), [](double v) { return v >= 0.0 && v <= 1.0; });
}

double CorrectionCurve::largestDifference(const CorrectionCurve& other) const {
  // The finer spacing is used, so each sample of the finer curve is compared and the other curve
  // is interpolated there.
  const std::int64_t n = std::max(count(), other.count());
  double largest = 0.0;
  for (std::int64_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(k) / static_cast<double>(n - 1);
    largest = std::max(largest, std::abs(value(x) - other.value(x)));
  }
  return largest;
}

double CorrectionCurve::largestDifferenceInEightBitSteps(const CorrectionCurve& other) const {
  return largestDifference(other) * 255.0;
}

}  // namespace tool
