#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Error.hpp"

namespace tool {

// The tool's dense correction: outputs at evenly spaced inputs k / (count - 1)
// over 0 ... 1. At least 2 samples, all finite; outputs may leave 0 ... 1.
// (Not the application's curve of the same name.)
class CorrectionCurve {
 public:
  class BuildError : public platform::Error {
   public:
    enum class Kind { tooFewSamples, nonFinite, notAPercentage };
    static BuildError tooFewSamples(std::int64_t count);
    static BuildError nonFinite(std::int64_t index, double value);
    // A process file's value outside 0 ... 100, or not finite.
    static BuildError notAPercentage(std::int64_t index, std::int64_t count, double value);
    Kind kind() const { return kind_; }
    std::int64_t count() const { return count_; }
    std::int64_t index() const { return index_; }
    double value() const { return value_; }

   private:
    BuildError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
    std::int64_t count_ = 0;
    std::int64_t index_ = 0;
    double value_ = 0;
  };

  // Both throw BuildError.
  explicit CorrectionCurve(std::vector<double> samples);
  // Values in percent of the full range, as a process file stores them; a
  // value that is not a percentage (not finite, or outside 0 ... 100) is
  // refused, since no print can follow it.
  static CorrectionCurve fromSDNCorrectionArray(const std::vector<double>& percent);

  static CorrectionCurve identity(std::int64_t count = 256);

  double value(double x) const;
  CorrectionCurve resampled(std::int64_t count) const;
  // The refinement applied first, this curve second.
  CorrectionCurve refined(const CorrectionCurve& refinement,
                          std::optional<std::int64_t> sampleCount = std::nullopt) const;
  CorrectionCurve composedWithPrecedingInversion() const;
  bool isNonDecreasing() const;
  // The closest non-decreasing curve (least squares); unchanged when it
  // already never falls.
  CorrectionCurve nonDecreasing() const;
  double largestReversal() const;
  // The input where the curve has fallen furthest below its highest value so
  // far, when it falls by more than rounding anywhere.
  std::optional<double> fallsMostAt() const;
  bool isInRange() const;
  double largestDifference(const CorrectionCurve& other) const;
  double largestDifferenceInEightBitSteps(const CorrectionCurve& other) const;
  std::int64_t count() const { return static_cast<std::int64_t>(samples_.size()); }
  const std::vector<double>& samples() const { return samples_; }

  bool operator==(const CorrectionCurve&) const = default;

 private:
  std::vector<double> samples_;
};

}  // namespace tool
