#pragma once
// Text decoding, encoding, line splitting, trimming and case mapping. Strings
// are UTF-8. Nothing here depends on the process locale.

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TextEncoding { utf8, isoLatin1, windowsCP1252, macOSRoman, utf16, utf16LittleEndian, utf16BigEndian };

// The bytes of a string, for the decoders.
inline std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Valid UTF-8 only (no overlong forms, surrogates or values past U+10FFFF);
// a byte-order mark is kept.
std::optional<std::string> decodeUTF8(std::span<const std::uint8_t> bytes);
bool isValidUTF8(std::string_view text);
// Every byte is its own code point.
std::string decodeLatin1(std::span<const std::uint8_t> bytes);
// Fails on the five bytes Windows-1252 leaves undefined (81 8D 8F 90 9D).
std::optional<std::string> decodeWindows1252(std::span<const std::uint8_t> bytes);
std::string decodeMacRoman(std::span<const std::uint8_t> bytes);
// A byte-order mark decides and is dropped; without one, the given order, and
// big-endian when none is given. Fails on an odd length or a lone surrogate.
std::optional<std::string> decodeUTF16(std::span<const std::uint8_t> bytes,
                                       std::optional<std::endian> byteOrder = std::nullopt);
std::optional<std::string> decode(std::span<const std::uint8_t> bytes, TextEncoding encoding);

// The bytes of the text in an encoding; nothing when the text is not valid
// UTF-8 or holds a character the encoding lacks. utf16 writes big-endian with
// a byte-order mark.
std::optional<std::vector<std::uint8_t>> encode(std::string_view text, TextEncoding encoding);

// Text files: a UTF-8 byte-order mark is dropped, a UTF-16 one selects UTF-16;
// otherwise UTF-8, and ISO Latin 1 when that fails.
std::string decodeTextFile(std::span<const std::uint8_t> bytes);
// Curve files: UTF-8 (byte-order mark dropped); when that fails, Windows-1252
// (then ISO Latin 1) for data with at least as many bytes E0 to FF as bytes 80
// to 9F, Mac Roman otherwise.
std::string decodeCurveFileText(std::span<const std::uint8_t> bytes);

// How a carriage return followed by a line feed splits.
enum class CRLF { oneBreak, twoBreaks };

// Splits at every newline character: LF, VT, FF, CR, NEL (U+0085), U+2028 and
// U+2029. Empty lines are kept, and a text ending in a break ends with an
// empty line. With twoBreaks, CR LF leaves an empty line between.
std::vector<std::string> splitLines(std::string_view text, CRLF crlf = CRLF::oneBreak);
// Splits at line feeds only.
std::vector<std::string> splitLinesLF(std::string_view text);

// Unicode space separators (category Zs) and tab.
bool isWhitespace(char32_t codePoint);
// The newline characters above.
bool isNewline(char32_t codePoint);
// Category Zs.
bool isZsSpace(char32_t codePoint);

// Removes white space (Zs and tab) from both ends.
std::string trim(std::string_view text);
// Removes white space and newline characters from both ends.
std::string trimWhitespaceAndNewlines(std::string_view text);
// Removes the given ASCII characters from both ends.
std::string trimCharacters(std::string_view text, std::string_view asciiCharacters);

// Full Unicode case mapping without a locale ("ß" upper-cases to "SS").
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
// Case folding for comparisons that ignore case.
std::string foldCase(std::string_view text);
// Removes diacritical marks ("é" becomes "e"), keeping base letters.
std::string foldDiacritics(std::string_view text);
// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// The code points of UTF-8 text; invalid bytes become U+FFFD.
std::u32string codePoints(std::string_view text);
std::string fromCodePoints(std::u32string_view codePoints);

}  // namespace platform
