/*
 * Gives the measurement readers their text trimming, number reading, light-to-dark ordering and
 * patch name parsing. The trim functions share one routine that decodes UTF-8 by hand and differ
 * only in the characters they drop; the number and name helpers build on them. The trims return
 * views into the caller's text, which must outlive them. Input that does not parse comes back as
 * an empty optional.
 */
#include "shared/measurement/MeasurementText.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Regex.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shared::measurementtext {
namespace {

bool isWhitespaceOrNewline(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isNewline(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The code point starting at `at` and its length; an invalid byte counts as
// one non-space unit.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t at) {
  // The caller must keep `at` below s.size(), as this byte is read without a check.
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return {b0, 1};
  // The lead byte tells the length; a stray continuation byte (0x80 to 0xBF) gets 0 and is handled
  // as invalid.
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > s.size()) return {0xFFFD, 1};
  // The shift leaves only the payload bits of the lead byte, 0x1F for two bytes. C2 A0 gives 2,
  // then (2 << 6) | 0x20 = 0xA0, the no-break space.
  char32_t c = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

template <typename Predicate>
std::string_view trimBy(std::string_view s, Predicate drop) {
  std::size_t start = 0;
  while (start < s.size()) {
    auto [c, n] = decodeAt(s, start);
    if (!drop(c)) break;
    start += n;
  }
  std::size_t end = start;
  // The end is found by scanning forward too, because a code point can only be decoded from its
  // lead byte. `end` moves past each kept character, so inner matches survive: trimming spaces
  // from " a b " leaves "a b". Text made only of dropped characters gives an empty view.
  for (std::size_t at = start; at < s.size();) {
    auto [c, n] = decodeAt(s, at);
    at += n;
    if (!drop(c)) end = at;
  }
  return s.substr(start, end - start);
}

}  // namespace

std::vector<std::string> splitAt(std::string_view line, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto at = line.find(separator, start);
    if (at == std::string_view::npos) {
      // The rest after the last separator is added even when empty, so "a\t" gives "a" and "".
      pieces.emplace_back(line.substr(start));
      return pieces;
    }
    pieces.emplace_back(line.substr(start, at - start));
    start = at + 1;
  }
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) { return trimBy(text, isWhitespaceOrNewline); }
std::string_view trimNewlines(std::string_view text) { return trimBy(text, isNewline); }
std::string_view trimSpacesAndTabs(std::string_view text) {
  return trimBy(text, [](char32_t c) { return c == ' ' || c == '\t'; });
}
std::string_view trimQuotes(std::string_view text) {
  return trimBy(text, [](char32_t c) { return c == '"'; });
}

std::string cleanSampleName(std::string_view text) {
  // White space goes first so that quotes behind it are reached; spaces inside the quotes stay
  // part of the name.
  return std::string(trimQuotes(trimWhitespaceAndNewlines(text)));
}

std::optional<double> number(std::string_view text) {
  // "nan" and "inf" parse, but no instrument measures them: they read as no number.
  const auto value = platform::parseDouble(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<double> trimmedNumber(std::string_view text) { return number(trimWhitespaceAndNewlines(text)); }

std::optional<double> trimmedNumberWithComma(std::string_view text) {
  std::string value(trimWhitespaceAndNewlines(text));
  // A comma is taken as a decimal point, not as a thousands separator: "12,5" reads as 12.5 and
  // "1,234" as 1.234.
  std::replace(value.begin(), value.end(), ',', '.');
  return number(value);
}

std::optional<int> roundedDevice(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = std::round(value);
  // Checked before the cast, because converting a double outside the range of int is undefined
  // behaviour.
  if (rounded < static_cast<double>(std::numeric_limits<int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<int>::max()))
    return std::nullopt;
  return static_cast<int>(rounded);
}

bool lighter(const CIELab& lhs, const CIELab& rhs) {
  // Two NaN values compare as equal, since this test comes first; answering true both ways round
  // would break the strict ordering that sorting requires.
  if (std::isnan(lhs.L)) return false;
  if (std::isnan(rhs.L)) return true;
  return lhs.L > rhs.L;
}

// Readings with equal L* keep their order; a* and b* play no part.
void sortLightToDark(std::vector<CIELab>& values) { std::stable_sort(values.begin(), values.end(), lighter); }

std::optional<std::pair<std::string, long long>> parseSampleName(std::string_view name) {
  // Characters (grapheme clusters) are judged by their first scalar: a run
  // of alphabetic ones, then a run of numeric ones that must read as a
  // base-10 integer (so non-ASCII digits do not).
  static const platform::Regex shape(
      "^((?:(?=\\p{Alphabetic})\\X)+)((?:(?=[\\p{Numeric_Type=Decimal}\\p{Numeric_Type=Digit}"
      "\\p{Numeric_Type=Numeric}])\\X)+)");
  // An empty name would pass the all_of test below, so it is turned away here.
  if (name.empty()) return std::nullopt;
  // ASCII names (nearly all) take the same rule without the regex.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t letters = 0;
    while (letters < name.size() && isLetter(name[letters])) ++letters;
    std::size_t digits = letters;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // Both runs are required, so "A" and "12A" give none. Text after the digits is ignored:
    // "AB12x" gives "AB" and 12.
    if (letters == 0 || digits == letters) return std::nullopt;
    // Leading zeros drop out in the integer, so "A01" and "A1" give the same pair.
    auto column = platform::parseInteger(name.substr(letters, digits - letters));
    if (!column) return std::nullopt;
    return std::make_pair(std::string(name.substr(0, letters)), *column);
  }
  // The lookahead tests a character's first scalar and \X then takes the whole cluster, so a
  // letter followed by a combining accent counts as one letter. The pattern is anchored at the
  // start only, which allows trailing text here as well.
  auto match = shape.firstMatch(name);
  if (!match || match->groups.size() < 3 || !match->groups[1] || !match->groups[2]) return std::nullopt;
  auto column = platform::parseInteger(*match->groups[2]);
  if (!column) return std::nullopt;
  return std::make_pair(*match->groups[1], *column);
}

// Counting bytes would rank names wrongly: an accented letter can take two bytes in UTF-8 yet is
// one character.
std::size_t characterCount(std::string_view text) { return platform::graphemeCount(text); }

}  // namespace shared::measurementtext
