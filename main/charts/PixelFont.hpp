#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The 5 × 7 bitmap font of the tool's rasters (chart footers, sheet legends),
// so charts need no system font and render alike everywhere. In a row byte
// bit 4 is the leftmost column.
class PixelFont {
 public:
  static constexpr int glyphWidth = 5;
  static constexpr int glyphHeight = 7;
  static constexpr int advance = 6;

  using Rows = std::array<std::uint8_t, 7>;

  // The rows for one user-perceived character: its upper case, else its
  // upper case without diacritics, else the question mark.
  static Rows rows(std::string_view character);
  // 0 for an empty text, else (characters × 6 − 1) × scale.
  static std::int64_t width(std::string_view text, std::int64_t scale);
  // The user-perceived characters of a text, in order.
  static std::vector<std::string> characters(std::string_view text);
};

}  // namespace tool
