#pragma once
#include <string_view>
#include <vector>

namespace shared::unicode {

// The user-perceived characters (extended grapheme clusters) of UTF-8 text,
// as views into it. Bytes that are not UTF-8 count as characters of their own.
std::vector<std::string_view> graphemeClusters(std::string_view text);

}  // namespace shared::unicode
