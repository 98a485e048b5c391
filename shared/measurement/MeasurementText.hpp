#pragma once
// Small text and number helpers the measurement readers share. Everything is
// locale-free and safe on bytes that are not valid UTF-8.

#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shared::measurementtext {

// Every piece between separators, empty pieces kept ("" gives one piece).
std::vector<std::string> splitAt(std::string_view line, char separator);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

// Unicode white space and line ends (categories Z*, U+0009...U+000D, U+0085).
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Line ends only (U+000A...U+000D, U+0085, U+2028, U+2029).
std::string_view trimNewlines(std::string_view text);
std::string_view trimSpacesAndTabs(std::string_view text);
std::string_view trimQuotes(std::string_view text);

// A patch name as written in a file: white space, then double quotes, trimmed.
std::string cleanSampleName(std::string_view text);

// The whole text as a finite C-locale number, nothing trimmed.
std::optional<double> number(std::string_view text);
// Trimmed of white space, then read as a number.
std::optional<double> trimmedNumber(std::string_view text);
// Trimmed, every comma made a point, then read.
std::optional<double> trimmedNumberWithComma(std::string_view text);

// A device value rounded half away from zero; none when it has no integer form.
std::optional<int> roundedDevice(double value);

// Gray charts made for printers give the black ink's amount (GRAY_K, 0 is
// paper) where others give the device value (RGB_R, 100 is paper).
inline constexpr std::string_view blackInkColumn = "GRAY_K";
inline double deviceOfBlackInk(double amount) { return 100 - amount; }

// Stable sorts light to dark. NaN sorts after every number so the order
// stays strict.
bool lighter(const CIELab& lhs, const CIELab& rhs);
void sortLightToDark(std::vector<CIELab>& values);

// A patch name split into its letter row and the column number after it
// (A1, AB12x, A01); none when it does not have that shape.
std::optional<std::pair<std::string, long long>> parseSampleName(std::string_view name);

// Number of characters (grapheme clusters): a row name's length for ordering.
std::size_t characterCount(std::string_view text);

}  // namespace shared::measurementtext
