#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Error.hpp"

namespace tool {

// Monotone cubic Hermite interpolation with Fritsch–Carlson tangent limiting:
// never overshoots between samples, held flat outside them, invertible.
class MonotoneCurve {
 public:
  enum class Direction { increasing, decreasing, flat };

  class BuildError : public platform::Error {
   public:
    enum class Kind { tooFewPoints, xNotStrictlyIncreasing, yNotMonotone, nonFinite };
    BuildError(Kind kind, std::int64_t index, const std::string& message)
        : platform::Error(message), kind_(kind), index_(index) {}
    Kind kind() const { return kind_; }
    // The count for tooFewPoints, else the offending index.
    std::int64_t index() const { return index_; }

   private:
    Kind kind_;
    std::int64_t index_;
  };

  // Throws BuildError.
  MonotoneCurve(std::vector<double> x, std::vector<double> y);

  double value(double u) const;
  std::optional<double> inverse(double target) const;
  std::vector<double> resampled(std::int64_t count) const;
  std::vector<std::uint16_t> quantized16Bit(std::int64_t count = 1024) const;

  double xMin() const { return x.front(); }
  double xMax() const { return x.back(); }
  double yMin() const { return direction == Direction::decreasing ? y.back() : y.front(); }
  double yMax() const { return direction == Direction::decreasing ? y.front() : y.back(); }

  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> m;
  Direction direction;

 private:
  double hermite(std::size_t k, double s) const;
};

}  // namespace tool
