#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/charts/GridPosition.hpp"

namespace tool {

// Patch labels of a letter part and a number part. i1Profiler: letters count
// rows (A1, A2 along the first row); Argyll: letters count columns.
class PatchNaming {
 public:
  enum Scheme { i1Profiler, argyll };

  explicit PatchNaming(Scheme scheme) : scheme_(scheme) {}
  Scheme scheme() const { return scheme_; }

  // Bijective base 26: 1 A, 26 Z, 27 AA; 0 or less the empty text.
  static std::string letters(std::int64_t index);
  static std::optional<std::int64_t> letterValue(std::string_view text);

  std::string label(const GridPosition& position) const;
  std::optional<GridPosition> position(std::string_view label) const;

  bool operator==(const PatchNaming&) const = default;

 private:
  Scheme scheme_;
};

}  // namespace tool
