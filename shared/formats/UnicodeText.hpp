#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace shared::unicode {

// The user-perceived characters (extended grapheme clusters) of UTF-8 text,
// as views into it. Bytes that are not UTF-8 count as characters of their own.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// Removes the space, the tab and the other Unicode space separators (Zs) at
// both ends; line breaks stay.
std::string_view trimSpaces(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string repairedUTF8(std::string_view bytes);

}  // namespace shared::unicode
