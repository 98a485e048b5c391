#pragma once
#include <cstdint>

namespace tool {

// One point of a point curve. Equality looks at both fields; ordering at the
// input only.
struct ControlPoint {
  std::int64_t input;
  std::int64_t output;

  bool operator==(const ControlPoint&) const = default;
  bool operator<(const ControlPoint& other) const { return input < other.input; }
};

}  // namespace tool
