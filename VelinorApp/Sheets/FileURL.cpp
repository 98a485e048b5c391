/*
 * Converts between absolute paths and file URL text, byte by byte and without touching the disk.
 * Encoding escapes what keptInPath refuses; decoding strips the scheme and an optional local host,
 * then undoes the escapes and gives none at the first thing it cannot accept.
 */
#include "VelinorApp/Sheets/FileURL.hpp"

#include "shared/formats/EncodingError.hpp"

#include <cstring>

namespace app {

namespace {

bool keptInPath(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the terminating NUL of its list, so zero has to be ruled out first.
  return c != 0 && std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr;
}

// Characters a URL may carry unescaped (RFC 3986, without '?' and '#', which
// would start a query or fragment).
bool allowedInURL(unsigned char c) { return keptInPath(c) || c == '%' || c == '[' || c == ']'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Folds ASCII letters only, independent of the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string FileURL::encode(const std::filesystem::path& path, const std::string& memberPath) {
  const std::string& bytes = path.native();
  if (bytes.empty() || bytes.front() != '/')
    throw shared::EncodingError(memberPath, "The file location \"" + bytes + "\" is not an absolute path.");
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "file://";
  text.reserve(text.size() + bytes.size());
  for (const char ch : bytes) {
    // Unsigned, so that a byte above 127 gives a digit index from 0 to 15 when shifted, not a
    // negative one.
    const auto c = static_cast<unsigned char>(ch);
    if (keptInPath(c)) {
      text.push_back(ch);
    } else {
      text.push_back('%');
      text.push_back(digits[c >> 4]);
      text.push_back(digits[c & 0x0F]);
    }
  }
  return text;
}

std::optional<std::filesystem::path> FileURL::decode(std::string_view text) {
  if (text.size() < 5 || !equalsIgnoringCase(text.substr(0, 5), "file:")) return std::nullopt;
  std::string_view rest = text.substr(5);
  // "file:/p" has no host part and skips this block.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
    // The slash that ended the host stays, as the first character of the path.
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    // Besides '?' and '#', this turns away raw spaces and non-ASCII bytes, which have to arrive
    // escaped.
    if (!allowedInURL(c)) return std::nullopt;
    if (c != '%') {
      path.push_back(rest[i]);
      continue;
    }
    // Both digits must exist: in "/a%4" the '%' is at 2 and the size is 4, so the escape is cut
    // short.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    // Skipping the digits means each escape is decoded once: "%2541" becomes "%41", not "A".
    i += 2;
  }
  return std::filesystem::path(path);
}

}  // namespace app
