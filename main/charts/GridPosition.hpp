#pragma once
#include <cstdint>
#include <functional>

namespace tool {

// A 1-based (row, column) cell of a chart grid.
struct GridPosition {
  std::int64_t row;
  std::int64_t column;
  auto operator<=>(const GridPosition&) const = default;
};

}  // namespace tool

template <>
struct std::hash<tool::GridPosition> {
  std::size_t operator()(const tool::GridPosition& p) const noexcept {
    return std::hash<std::int64_t>()(p.row) * 31 + std::hash<std::int64_t>()(p.column);
  }
};
