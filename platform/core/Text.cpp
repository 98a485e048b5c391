/*
 * Converts text between UTF-8 and other encodings, picks an encoding for files that do not name
 * theirs, and splits, trims and folds strings. UTF-8 is read by one strict decoder, which moves at
 * least one byte on each call so that loops over it end, and is written by one encoder or by ICU.
 * Conversions with an optional result give nothing when any part of the input cannot be converted,
 * while the file readers end in a single-byte encoding and so give text for any bytes. Case,
 * diacritics and graphemes are handled in ICU's UTF-16 strings.
 */
#include "platform/core/Text.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <memory>

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Entry i is the code point of byte 0x80 + i. Decoding indexes the table and encoding searches it,
// so a change acts in both directions.
constexpr std::array<char32_t, 128> macRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// 0 marks the bytes Windows-1252 leaves undefined.
constexpr std::array<char32_t, 32> windows1252C1 = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Does not check its input: the caller must rule out surrogates and values above 0x10FFFF. U+20AC
// takes the three-byte form: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at `pos`; sets `valid` false (and returns U+FFFD for
// one byte) on a malformed sequence.
char32_t decodeAt(std::string_view text, std::size_t& pos, bool& valid) {
  // char may be signed; without the cast, 0xE2 could turn negative and miss the range checks.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  valid = true;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t value;
  char32_t minimum;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 only values past
  // 0x10FFFF, so both fall to the last branch along with stray continuation bytes. `minimum` is
  // the smallest value that needs the given length.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    valid = false;
    ++pos;
    return replacement;
  }
  // The text ends inside the sequence. As in the other failures, only the lead is consumed, and
  // the bytes after it are decoded on their own: E2 41 gives U+FFFD and then "A".
  if (pos + length > text.size()) {
    valid = false;
    ++pos;
    return replacement;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      valid = false;
      ++pos;
      return replacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // The bytes can have the right shape and still be malformed. E0 80 80 gives 0, below the minimum
  // of 0x800, so it is overlong; ED A0 80 gives 0xD800, a surrogate, which UTF-8 excludes.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    valid = false;
    ++pos;
    return replacement;
  }
  pos += length;
  return value;
}

std::string_view asView(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (auto b : prefix)
    if (bytes[i++] != b) return false;
  return true;
}

// Removes one mark at the start; a U+FEFF further on stays in the text.
std::optional<std::string> decodeUTF8DroppingMark(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
  return decodeUTF8(bytes);
}

// All or nothing: one malformed sequence, or one character the encoding lacks, makes the whole
// result absent.
std::optional<std::vector<std::uint8_t>> encodeSingleByte(std::string_view text, TextEncoding encoding) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool valid;
    const char32_t c = decodeAt(text, pos, valid);
    if (!valid) return std::nullopt;
    // ASCII has the same byte in the three encodings handled here, so the tables need only the
    // upper half.
    if (c < 0x80) {
      out.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    // Negative means no byte was found; 0 could not serve as the mark without being a byte value
    // itself.
    int found = -1;
    switch (encoding) {
      case TextEncoding::isoLatin1:
        if (c <= 0xFF) found = static_cast<int>(c);
        break;
      case TextEncoding::windowsCP1252:
        // From 0xA0 to 0xFF the byte equals the code point; other characters are looked up among
        // bytes 0x80 to 0x9F. The zeros in that table cannot match, because c is at least 0x80
        // here.
        if (c >= 0xA0 && c <= 0xFF) {
          found = static_cast<int>(c);
        } else {
          for (std::size_t i = 0; i < windows1252C1.size(); ++i)
            if (windows1252C1[i] == c) found = static_cast<int>(0x80 + i);
        }
        break;
      // encode passes only the three single-byte encodings, so this branch is macOSRoman.
      default:
        for (std::size_t i = 0; i < macRomanHigh.size(); ++i)
          if (macRomanHigh[i] == c) found = static_cast<int>(0x80 + i);
    }
    if (found < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(found));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> encodeUTF16(std::string_view text, std::endian order, bool mark) {
  std::vector<std::uint8_t> out;
  auto put = [&](std::uint16_t unit) {
    if (order == std::endian::big) {
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
      out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    } else {
      out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
  };
  // Written like any other unit, the mark shows the order by itself: FE FF for big-endian, FF FE
  // for little-endian.
  if (mark) put(0xFEFF);
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool valid;
    char32_t c = decodeAt(text, pos, valid);
    if (!valid) return std::nullopt;
    // Needs a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D
    // and its lower ten, 0x200, give DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      put(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
      put(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

// One forward pass finds both ends: `start` is set at the first kept character and `end` moves
// past every kept one. For " a b " they become 1 and 4, so the inner space survives. Malformed
// bytes count as kept and are returned unchanged.
std::string trimWhere(std::string_view text, bool (*isTrimmed)(char32_t)) {
  std::size_t start = std::string_view::npos;
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t begin = pos;
    bool valid;
    const char32_t c = decodeAt(text, pos, valid);
    if (!valid || !isTrimmed(c)) {
      if (start == std::string_view::npos) start = begin;
      end = pos;
    }
  }
  if (start == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

bool isWhitespaceOrNewline(char32_t c) { return isWhitespace(c) || isNewline(c); }

// ICU counts in int32_t, so the text must be shorter than 2 GiB. Malformed UTF-8 turns into U+FFFD
// here, so the case and diacritic functions do not return it as it was.
icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string> decodeUTF8(std::span<const std::uint8_t> bytes) {
  const std::string_view text = asView(bytes);
  if (!isValidUTF8(text)) return std::nullopt;
  return std::string(text);
}

bool isValidUTF8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A shortcut only: the decoder accepts these bytes as well.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    bool valid;
    decodeAt(text, pos, valid);
    if (!valid) return false;
  }
  return true;
}

// Latin-1 byte values are the code points themselves, so no input can fail: 0xE9 becomes C3 A9.
std::string decodeLatin1(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (auto b : bytes) appendUTF8(out, b);
  return out;
}

std::optional<std::string> decodeWindows1252(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (auto b : bytes) {
    // Only this range differs from Latin-1. An undefined byte fails the whole text, which lets
    // decodeCurveFileText turn to Latin-1 instead.
    if (b >= 0x80 && b <= 0x9F) {
      const char32_t c = windows1252C1[b - 0x80];
      if (c == 0) return std::nullopt;
      appendUTF8(out, c);
    } else {
      appendUTF8(out, b);
    }
  }
  return out;
}

std::string decodeMacRoman(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (auto b : bytes) appendUTF8(out, b < 0x80 ? char32_t(b) : macRomanHigh[b - 0x80]);
  return out;
}

std::optional<std::string> decodeUTF16(std::span<const std::uint8_t> bytes, std::optional<std::endian> byteOrder) {
  // Units are two bytes long, so an odd length cannot be whole text. The check also keeps unitAt
  // inside the span.
  if (bytes.size() % 2 != 0) return std::nullopt;
  // A mark in the bytes overrides the order the caller asked for and is left out of the result.
  // With neither, the text is read as big-endian.
  std::endian order = byteOrder.value_or(std::endian::big);
  if (startsWith(bytes, {0xFE, 0xFF})) {
    order = std::endian::big;
    bytes = bytes.subspan(2);
  } else if (startsWith(bytes, {0xFF, 0xFE})) {
    order = std::endian::little;
    bytes = bytes.subspan(2);
  }
  auto unitAt = [&](std::size_t i) -> char32_t {
    return order == std::endian::big ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i];
  };
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate needs a whole second unit after it, whose last byte is at i + 3.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two below
      // passes over the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // A low surrogate with no high one before it.
      return std::nullopt;
    }
    appendUTF8(out, unit);
  }
  return out;
}

std::optional<std::string> decode(std::span<const std::uint8_t> bytes, TextEncoding encoding) {
  switch (encoding) {
    // Unlike the file readers below, this keeps a leading byte order mark in the result.
    case TextEncoding::utf8: return decodeUTF8(bytes);
    case TextEncoding::isoLatin1: return decodeLatin1(bytes);
    case TextEncoding::windowsCP1252: return decodeWindows1252(bytes);
    case TextEncoding::macOSRoman: return decodeMacRoman(bytes);
    case TextEncoding::utf16: return decodeUTF16(bytes);
    case TextEncoding::utf16LittleEndian: return decodeUTF16(bytes, std::endian::little);
    case TextEncoding::utf16BigEndian: return decodeUTF16(bytes, std::endian::big);
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encode(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8:
      if (!isValidUTF8(text)) return std::nullopt;
      return std::vector<std::uint8_t>(text.begin(), text.end());
    case TextEncoding::isoLatin1:
    case TextEncoding::windowsCP1252:
    case TextEncoding::macOSRoman: return encodeSingleByte(text, encoding);
    // Only this form writes a mark, which decodeUTF16 reads and drops again; with the other two,
    // the reader must know the order.
    case TextEncoding::utf16: return encodeUTF16(text, std::endian::big, true);
    case TextEncoding::utf16LittleEndian: return encodeUTF16(text, std::endian::little, false);
    case TextEncoding::utf16BigEndian: return encodeUTF16(text, std::endian::big, false);
  }
  return std::nullopt;
}

std::string decodeTextFile(std::span<const std::uint8_t> bytes) {
  // 0xFE and 0xFF do not occur in valid UTF-8, so these marks cannot be confused with it. A file
  // that fails as UTF-16 fails as UTF-8 too and ends as Latin-1.
  if (startsWith(bytes, {0xFE, 0xFF}) || startsWith(bytes, {0xFF, 0xFE})) {
    if (auto text = decodeUTF16(bytes)) return *text;
  }
  if (auto text = decodeUTF8DroppingMark(bytes)) return *text;
  return decodeLatin1(bytes);
}

// Bytes that are not valid UTF-8 are judged by two counts: values from 0xE0 up speak for
// Windows-1252, values from 0x80 to 0x9F for Mac Roman.
std::string decodeCurveFileText(std::span<const std::uint8_t> bytes) {
  if (auto text = decodeUTF8DroppingMark(bytes)) return *text;
  std::size_t high = 0;
  std::size_t control = 0;
  for (auto b : bytes) {
    if (b >= 0xE0) ++high;
    if (b >= 0x80 && b <= 0x9F) ++control;
  }
  // Two bytes 0xE9 and one 0x8E make 2 >= 1, so Windows-1252; one 0x8E alone makes 0 >= 1 false,
  // so Mac Roman. A tie goes to Windows-1252, and to Latin-1 if a byte is undefined there.
  if (high >= control) {
    if (auto text = decodeWindows1252(bytes)) return *text;
    return decodeLatin1(bytes);
  }
  return decodeMacRoman(bytes);
}

// Works on raw bytes: C2 85 is U+0085, and E2 80 A8 and E2 80 A9 are U+2028 and U+2029. In valid
// UTF-8 these sequences cannot begin inside another character. The result has one entry more than
// there are breaks, so "a\n" gives "a" and "", and empty text gives one empty line.
std::vector<std::string> splitLines(std::string_view text, CRLF crlf) {
  std::vector<std::string> lines;
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t breakLength = 0;
    if (c == '\n' || c == '\v' || c == '\f') {
      breakLength = 1;
    } else if (c == '\r') {
      // "a\r\nb" gives "a" and "b" with oneBreak; otherwise '\r' and '\n' each end a line, with an
      // empty one between them.
      breakLength = (crlf == CRLF::oneBreak && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    } else if (c == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x85) {
      breakLength = 2;
    } else if (c == 0xE2 && pos + 2 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[pos + 2]) == 0xA8 || static_cast<unsigned char>(text[pos + 2]) == 0xA9)) {
      breakLength = 3;
    }
    if (breakLength == 0) {
      ++pos;
      continue;
    }
    lines.emplace_back(text.substr(lineStart, pos - lineStart));
    pos += breakLength;
    lineStart = pos;
  }
  lines.emplace_back(text.substr(lineStart));
  return lines;
}

// Breaks at '\n' alone and keeps a '\r' before it: "a\r\nb" gives "a\r" and "b". Text that ends in
// '\n' gives a last empty string.
std::vector<std::string> splitLinesLF(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The range is checked before the cast to ICU's signed type. The category includes U+00A0 but
// neither tab nor line breaks, which is why isWhitespace adds the tab.
bool isZsSpace(char32_t codePoint) {
  return codePoint <= 0x10FFFF && u_charType(static_cast<UChar32>(codePoint)) == U_SPACE_SEPARATOR;
}

bool isWhitespace(char32_t codePoint) { return codePoint == '\t' || isZsSpace(codePoint); }

// The same characters at which splitLines breaks. The two lists are separate, so a change to one
// must be made in the other for trimming and splitting to agree.
bool isNewline(char32_t c) {
  return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Line breaks are kept and also shield what stands before them: "a \n" comes back whole.
std::string trim(std::string_view text) { return trimWhere(text, isWhitespace); }

std::string trimWhitespaceAndNewlines(std::string_view text) { return trimWhere(text, isWhitespaceOrNewline); }

// Compares single bytes, so the set must be ASCII; a longer character in it would match byte by
// byte and could cut others apart.
std::string trimCharacters(std::string_view text, std::string_view asciiCharacters) {
  const auto start = text.find_first_not_of(asciiCharacters);
  if (start == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(asciiCharacters);
  return std::string(text.substr(start, end - start + 1));
}

// The root locale makes the result independent of the user's language, so "i" becomes "I" under
// Turkish settings too. The length may change: "ß" becomes "SS".
std::string uppercased(std::string_view text) { return utf8(unicode(text).toUpper(icu::Locale::getRoot())); }

std::string lowercased(std::string_view text) { return utf8(unicode(text).toLower(icu::Locale::getRoot())); }

// Meant for comparison, not display: "ß" and "SS" both become "ss".
std::string foldCase(std::string_view text) { return utf8(unicode(text).foldCase()); }

// Decomposing splits "é" into "e" and U+0301, and dropping the mark leaves "e". A letter with no
// decomposition, such as "ø", stays as it is. If ICU fails before any mark is dropped, the text is
// returned unchanged.
std::string foldDiacritics(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString decomposed = nfd->normalize(unicode(text), status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString stripped;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
    // Characters above U+FFFF take two UTF-16 units, so a step of one would land inside a pair.
    i += U16_LENGTH(c);
  }
  // Decomposing also splits characters that lose no mark, such as Hangul syllables; this joins
  // them again.
  icu::UnicodeString composed = nfc->normalize(stripped, status);
  if (U_FAILURE(status)) return utf8(stripped);
  return utf8(composed);
}

std::size_t graphemeCount(std::string_view text) {
  if (text.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // An iterator holds its text and position, so threads cannot share one; each makes its own at
  // its first call and reuses it.
  thread_local std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (!iterator) return codePoints(text).size();
  // The iterator refers to this string without copying it, so it must live until the count is
  // done.
  const icu::UnicodeString string = unicode(text);
  iterator->setText(string);
  std::size_t count = 0;
  // Each boundary after the start closes one grapheme: "e" with U+0301 has its only one at the end
  // and counts as 1.
  for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE; boundary = iterator->next()) ++count;
  return count;
}

// Cannot fail: a malformed lead gives one U+FFFD and the bytes after it are tried anew, so a lone
// E2 82 gives two. Together with fromCodePoints this turns any bytes into valid UTF-8.
std::u32string codePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool valid;
    out += decodeAt(text, pos, valid);
  }
  return out;
}

// Makes the check that appendUTF8 leaves to its callers: a value with no UTF-8 form becomes
// U+FFFD.
std::string fromCodePoints(std::u32string_view points) {
  std::string out;
  for (char32_t c : points) appendUTF8(out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? replacement : c);
  return out;
}

}  // namespace platform
