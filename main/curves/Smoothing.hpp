#pragma once
#include <cstdint>

namespace tool {

// How a measured response is smoothed before it is fitted: a fixed loess
// window, not at all, or as wide as the chart's replicate noise allows.
struct Smoothing {
  enum class Kind { window, none, fromMeasuredNoise };
  Kind kind = Kind::fromMeasuredNoise;
  std::int64_t windowSize = 0;  // for Kind::window

  static Smoothing window(std::int64_t size) { return {Kind::window, size}; }
  static Smoothing none() { return {Kind::none, 0}; }
  static Smoothing fromMeasuredNoise() { return {Kind::fromMeasuredNoise, 0}; }
  bool operator==(const Smoothing&) const = default;
};

}  // namespace tool
