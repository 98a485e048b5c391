// Profile names, file-name rules and ink codes of the SorvaneRIP driver.
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/UnicodeText.hpp"

#include "platform/core/Text.hpp"

#include <algorithm>

namespace shared {
namespace {

// Counted in bytes, which equal characters here because the names hold only ASCII.
constexpr std::size_t maximumNameLength = 40;

// Compares ranges directly, so the C locale has no say and bytes from 128 up, the parts of longer
// UTF-8 characters, are never letters.
bool isASCIILetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isASCIIDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isNameByte(unsigned char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '-' || c == '_'; }
unsigned char lowered(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

// Without the dot and in lower case: sorvaneRIPNameForFileNameBytes adds the dot and lowers only
// the file's bytes, so an entry with a capital would never match.
const std::vector<std::string>& SorvaneChromeProfile::sorvaneRIPProfileExtensions() {
  static const std::vector<std::string> extensions{"sch", "sorvanecurves", "quad"};
  return extensions;
}

const std::vector<std::string>& SorvaneChromeProfile::sorvaneRIPRoles() {
  static const std::vector<std::string> roles{"black", "cyan",   "magenta", "yellow", "red",
                                              "blue",  "orange", "green",   "violet", "gloss"};
  return roles;
}

// Several codes may share a slot name, as K and PK share Black, so going from slot name to code
// needs the tie-break in inkCode.
const std::map<std::string, std::string>& SorvaneChromeProfile::slotNameForCode() {
  static const std::map<std::string, std::string> table{
      {"K", "Black"},       {"PK", "Black"},         {"MK", "MatteBlack"},      {"C", "Cyan"},
      {"LC", "LightCyan"},  {"M", "Magenta"},        {"LM", "LightMagenta"},    {"Y", "Yellow"},
      {"DY", "DarkYellow"}, {"LK", "LightBlack"},    {"LLK", "LightLightBlack"}, {"OR", "Orange"},
      {"GR", "Green"},      {"V", "Violet"},         {"R", "Red"},              {"B", "Blue"},
      {"GL", "Gloss"},
  };
  return table;
}

// Works on whole characters, so an accented letter of several bytes becomes one underscore. "Été
// 1.sch" loses its extension, turns into "_t__1" and then gets a P in front: "P_t__1". Whatever
// the input, even empty text, the result passes isValidSorvaneRIPName.
std::string SorvaneChromeProfile::sanitizedName(std::string_view text) {
  const std::string trimmed = platform::trim(text);
  const auto characters = unicode::graphemeClusters(trimmed);
  std::size_t count = characters.size();
  // Drop one short extension (a dot and at most four characters), never a
  // leading dot.
  for (std::size_t i = count; i-- > 0;) {
    // Only the last dot is looked at. The difference counts the dot itself, so ".quad" gives 5 and
    // is dropped, while ".sorvanecurves" stays and its dot becomes an underscore.
    if (characters[i] == ".") {
      if (i > 0 && count - i < 6) count = i;
      break;
    }
  }
  std::string result;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view character = characters[i];
    const bool keep = character.size() == 1 && isNameByte(static_cast<unsigned char>(character[0]));
    result += keep ? character[0] : '_';
  }
  // The P goes in before the cut, so a name of 40 characters that starts with a digit loses its
  // last one instead of growing to 41.
  if (result.empty() || !isASCIILetter(static_cast<unsigned char>(result[0]))) result.insert(0, "P");
  if (result.size() > maximumNameLength) result.resize(maximumNameLength);
  return result;
}

bool SorvaneChromeProfile::isValidSorvaneRIPName(std::string_view name) {
  if (name.empty() || name.size() > maximumNameLength) return false;
  if (!isASCIILetter(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return isNameByte(static_cast<unsigned char>(c)); });
}

// Works byte by byte, unlike sanitizedName: the two UTF-8 bytes of "é" give two underscores, so
// "7é.quad" becomes "P7__". A name without a known extension, or with more than 255 bytes before
// it, gives none.
std::optional<std::string> SorvaneChromeProfile::sorvaneRIPNameForFileNameBytes(std::span<const std::uint8_t> bytes) {
  std::size_t stemLength = 0;
  bool matched = false;
  for (const std::string& extension : sorvaneRIPProfileExtensions()) {
    const std::string suffix = "." + extension;
    // A name that is nothing but the suffix is passed over, so after a match the stem has at least
    // one byte and bytes[0] belongs to it.
    if (bytes.size() <= suffix.size()) continue;
    const auto tail = bytes.subspan(bytes.size() - suffix.size());
    if (std::equal(tail.begin(), tail.end(), suffix.begin(),
                   [](std::uint8_t a, char b) { return lowered(a) == static_cast<unsigned char>(b); })) {
      stemLength = bytes.size() - suffix.size();
      matched = true;
      break;
    }
  }
  if (!matched || stemLength > 255) return std::nullopt;
  std::string name;
  if (!isASCIILetter(bytes[0])) name = "P";
  // A leading P counts towards the limit, leaving room for 39 bytes of the stem.
  for (std::size_t i = 0; i < stemLength && name.size() < maximumNameLength; ++i) {
    const std::uint8_t c = bytes[i];
    name += (isASCIILetter(c) || isASCIIDigit(c) || c == '-') ? static_cast<char>(c) : '_';
  }
  return name;
}

std::optional<std::string> SorvaneChromeProfile::sorvaneRIPNameForFileNamed(std::string_view fileName) {
  return sorvaneRIPNameForFileNameBytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(fileName.data()), fileName.size()));
}

// "# LK Curve" gives "LK". The word curve is found in either case and needs no space before it,
// while the ink keeps its own case. A marker with nothing else in it gives none.
std::optional<std::string> SorvaneChromeProfile::inkAbbreviation(std::string_view marker) {
  std::string text = platform::trim(marker);
  while (!text.empty() && text.front() == '#') text = platform::trim(std::string_view(text).substr(1));
  static constexpr std::string_view curve = "curve";
  if (text.size() >= curve.size() &&
      std::equal(curve.begin(), curve.end(), text.end() - curve.size(),
                 [](char a, char b) { return static_cast<unsigned char>(a) == lowered(static_cast<unsigned char>(b)); }))
    text = platform::trim(std::string_view(text).substr(0, text.size() - curve.size()));
  if (text.empty()) return std::nullopt;
  return text;
}

// A key that is already a code comes back as it is, even when the head does not list it. For a
// slot name the head's own order decides: "Black" gives PK with head codes PK, MK, but K without
// head codes.
std::string SorvaneChromeProfile::inkCode(std::string_view key, const HeadCodes& headCodes) {
  const auto& table = slotNameForCode();
  if (table.count(std::string(key))) return std::string(key);
  auto matches = [&](const std::string& code) {
    const auto it = table.find(code);
    return it != table.end() && it->second == key;
  };
  if (headCodes) {
    for (const std::string& code : *headCodes)
      if (matches(code)) return code;
  } else {
    // The table is ordered by code bytes, the order used without head codes.
    for (const auto& [code, slot] : table)
      if (slot == key) return code;
  }
  // Also reached when head codes are given and none of them fits; the table is not tried then. A
  // slot name returned here is in no QuadToneRIP list, so quadToneRIPLayout finds no layout for
  // it.
  return std::string(key);
}

}  // namespace shared
