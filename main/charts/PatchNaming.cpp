/*
 * Converts between grid positions and labels such as "B28", with letters for one axis and a number
 * for the other. The scheme decides which axis gets the letters, and label and position have to
 * treat it alike to stay inverse.
 */
#include "main/charts/PatchNaming.hpp"

#include <limits>

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace tool {

std::string PatchNaming::letters(std::int64_t n) {
  std::string text;
  while (n > 0) {
    // Letters count from 1 without a zero digit, hence n - 1: 28 gives B, then 1 gives A, so "AB".
    // Zero or less gives an empty text.
    text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return text;
}

std::optional<std::int64_t> PatchNaming::letterValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return std::nullopt;
    // Leaves room for the largest next step, times 26 plus 26, so the value cannot overflow.
    if (value > (std::numeric_limits<std::int64_t>::max() - 26) / 26) return std::nullopt;
    value = value * 26 + (c - 64);
  }
  return value;
}

std::string PatchNaming::label(const GridPosition& position) const {
  // Row 2, column 28 is "B28" here and "AB2" in the other case.
  if (scheme_ == i1Profiler) return letters(position.row) + std::to_string(position.column);
  return letters(position.column) + std::to_string(position.row);
}

std::optional<GridPosition> PatchNaming::position(std::string_view label) const {
  const std::string upper = platform::uppercased(label);
  std::size_t split = 0;
  while (split < upper.size() && upper[split] >= 'A' && upper[split] <= 'Z') ++split;
  if (split == 0 || split == upper.size()) return std::nullopt;
  const auto letterPart = letterValue(std::string_view(upper).substr(0, split));
  const auto number = platform::parseInteger(std::string_view(upper).substr(split));
  // The letter part is at least 1 by construction, so only the number needs the check against
  // zero.
  if (!letterPart || !number || *number <= 0) return std::nullopt;
  if (scheme_ == i1Profiler) return GridPosition{*letterPart, *number};
  return GridPosition{*number, *letterPart};
}

}  // namespace tool
