/*
 * Fits text into a fixed-width column, counting code points rather than bytes.
 */
#include "main/commands/TextLayout.hpp"

namespace tool {
namespace TextLayout {

// The lead byte tells how many bytes to take, so a cut cannot split a character: "é" at width 3
// gains two spaces. Since count stops at width, the final subtraction cannot wrap.
std::string padded(std::string_view text, std::size_t width) {
  std::string result;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && count < width;) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    result.append(text.substr(i, length));
    i += length;
    ++count;
  }
  result.append(width - count, ' ');
  return result;
}

}  // namespace TextLayout
}  // namespace tool
