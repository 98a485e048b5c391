/*
 * Turns a digest of a condition's fields into a short printable code and compares codes as people
 * type them. Making a code hashes the fields first; matching sends both sides through normalize,
 * so case, separators and look-alike letters do not count.
 */
#include "main/ledger/ConditionCode.hpp"

#include "main/ledger/ContentHash.hpp"

#include <cstdint>
#include <optional>

namespace tool {
namespace ConditionCode {
namespace {

std::optional<int> hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

std::string make(const std::vector<std::string>& canonicalFields) {
  return encode(ContentHash::identity(canonicalFields));
}

std::string encode(std::string_view hexDigest) {
  std::string result;
  std::uint64_t accumulator = 0;
  int pending = 0;
  std::size_t position = 0;
  while (result.size() < length) {
    if (hexDigest.size() - position < 2) break;
    auto high = hexValue(hexDigest[position]);
    auto low = hexValue(hexDigest[position + 1]);
    if (!high || !low) break;
    position += 2;
    // Old bits may run off the top; only the lowest pending bits are still to be written.
    accumulator = (accumulator << 8) | static_cast<std::uint64_t>(*high * 16 + *low);
    pending += 8;
    // Five bits leave at a time, highest first: FF00 gives 31, 28 and 0, so ZW0, with one bit left
    // over.
    while (pending >= 5 && result.size() < length) {
      result += alphabet[(accumulator >> (pending - 5)) & 0x1f];
      pending -= 5;
    }
  }
  return result;
}

std::string normalize(std::string_view typed) {
  std::string result;
  for (char raw : typed) {
    char c = raw;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'I' || c == 'L') {
      result += '1';
    } else if (c == 'O') {
      result += '0';
    } else if (alphabet.find(c) != std::string_view::npos && c != '\0') {
      result += c;
    }
    // Blanks, dashes, underscores, U and every byte of a non-ASCII character drop out.
  }
  return result;
}

bool matches(std::string_view typed, std::string_view printed) {
  // An empty printed code matches nothing, not even an empty typed one.
  if (printed.empty()) return false;
  return normalize(typed) == normalize(printed);
}

}  // namespace ConditionCode
}  // namespace tool
