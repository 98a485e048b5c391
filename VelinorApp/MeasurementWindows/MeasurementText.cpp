/*
 * Turns the raw bytes of a measurement file into lines and interprets single lines and cells of
 * them. Loading runs decode first and lines on its result; formatLabel then names the format of
 * the first line, and unrecognizedFirstLineMessage words the explanation when there is no match.
 * readingValue and isDensityHeader both trim a cell before judging it, so padding does not matter
 * to them.
 */
#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "shared/RegularExpressionChecks.hpp"
#include "shared/formats/UnicodeText.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace app::MeasurementText {

namespace {

constexpr std::string_view byteOrderMarkUTF8 = "\xEF\xBB\xBF";

std::string withoutLeadingMark(std::string text) {
  if (text.starts_with(byteOrderMarkUTF8)) text.erase(0, byteOrderMarkUTF8.size());
  return text;
}

bool startsWithBytes(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  // The size test comes first because std::equal would otherwise read past the end of data shorter
  // than the prefix.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<std::string> decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  // The mark is cut off before decoding, and the result is returned even when it is empty: marked
  // text gets no second try in another encoding.
  if (startsWithBytes(bytes, {0xEF, 0xBB, 0xBF})) return platform::decodeUTF8(bytes.subspan(3));
  if (startsWithBytes(bytes, {0xFF, 0xFE})) return platform::decodeUTF16(bytes.subspan(2), std::endian::little);
  if (startsWithBytes(bytes, {0xFE, 0xFF})) return platform::decodeUTF16(bytes.subspan(2), std::endian::big);

  if (bytes.size() >= 4) {
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    // Integer form of "zeros are at least a fifth of the bytes". For 41 00 42 00 there are two
    // zeros, 2 * 5 >= 4, both at odd offsets, so the order is little endian. A tie also gives
    // little endian.
    if ((evenZeros + oddZeros) * 5 >= bytes.size()) {
      const auto order = oddZeros < evenZeros ? std::endian::big : std::endian::little;
      // A failed attempt falls through to the single-byte and UTF-8 decoders below instead of
      // giving up.
      if (auto text = platform::decodeUTF16(bytes, order)) return text;
    }
  }
  // UTF-8 has to come before Windows-1252, which would accept most UTF-8 text too and turn each
  // accented letter into several wrong ones.
  if (auto text = platform::decodeUTF8(bytes)) return withoutLeadingMark(std::move(*text));
  if (auto text = platform::decodeWindows1252(bytes)) return withoutLeadingMark(std::move(*text));
  return withoutLeadingMark(platform::decodeLatin1(bytes));
}

std::vector<std::string> lines(std::string_view text, bool strippingSpaces) {
  std::string joined;
  // The result is never longer than the input, since characters are only copied, replaced one for
  // one or dropped.
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      joined.push_back('\n');
      // Skips the LF of a CR LF pair, so that "a\r\nb" gives two lines and not an empty one
      // between them.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != ' ' || !strippingSpaces) {
      joined.push_back(c);
    }
  }
  return platform::splitLinesLF(joined);
}

std::optional<std::string> formatLabel(const std::optional<std::string>& firstLine,
                                       const std::optional<std::string>& fileName) {
  if (fileName && hasExtension(*fileName, "cmxf")) return "CMXF";
  if (!firstLine) return std::nullopt;
  // Matches the line exactly as given, so its caller decides whether spaces were stripped
  // beforehand.
  const auto label = shared::RegularExpressionChecks::applicationLabel(*firstLine);
  if (!label) return std::nullopt;
  // The shared table spells this one label in lower case; the application's
  // label has a capital F.
  if (*label == "ColorMunki file") return "ColorMunki File";
  return std::string(*label);
}

std::string unrecognizedFirstLineMessage(std::string_view firstLine) {
  const std::string trimmed = platform::trimWhitespaceAndNewlines(firstLine);
  std::string subject;
  if (trimmed.empty()) {
    subject = "an empty line";
  } else {
    // Only the first 60 characters are shown: split a head of the line, not a
    // line that may be megabytes long.
    std::string_view head = trimmed;
    if (head.size() > 4096) {
      // Backs up over UTF-8 continuation bytes so that the head ends between characters. If byte
      // 4096 is the third byte of a character, cut drops to 4094, its lead byte, and the whole
      // character is left out.
      std::size_t cut = 4096;
      while (cut > 0 && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80) --cut;
      head = head.substr(0, cut);
    }
    auto characters = shared::unicode::graphemeClusters(head);
    // Very long clusters can leave 60 or fewer in the head. Only then is the whole line split, as
    // the 61st cluster also decides whether the ellipsis is added.
    if (characters.size() <= 60 && head.size() < trimmed.size()) characters = shared::unicode::graphemeClusters(trimmed);
    subject = "\u201C";
    for (std::size_t i = 0; i < std::min<std::size_t>(characters.size(), 60); ++i) subject += characters[i];
    if (characters.size() > 60) subject += "\u2026";
    subject += "\u201D";
  }
  return "The first line of the file is " + subject +
         ", which is not the start of any measurement format the app reads.\n\nFiles from i1Profiler, Argyll, "
         "SpyderPrint, ColorMunki, the Scanned Target Reader and the QTR tools are recognized by their own "
         "headers. A hand-typed list of densitometer readings must begin with the word Density on a line of its "
         "own, followed by one reading per line from lightest to darkest.\n\nIf this file came from measuring "
         "software, choose Help \u25B8 Report a Problem\u2026 and attach it.";
}

std::optional<double> readingValue(std::string_view cell) {
  std::string text = platform::trimWhitespaceAndNewlines(cell);
  // "0,45" becomes "0.45", while "1,234.5" has a point and reaches parseDouble unchanged.
  if (text.find(',') != std::string::npos && text.find('.') == std::string::npos)
    std::replace(text.begin(), text.end(), ',', '.');
  const auto value = platform::parseDouble(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

bool isDensityHeader(std::string_view cell) {
  return platform::lowercased(platform::trimWhitespaceAndNewlines(cell)).starts_with("density");
}

bool hasExtension(std::string_view fileName, std::string_view lowerCaseExtension) {
  // The last dot counts, so "a.b.CSV" has the extension "csv". The extension to compare with must
  // be lower case and without a dot, since only the file name is lowered.
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  return platform::lowercased(fileName.substr(dot + 1)) == lowerCaseExtension;
}

}  // namespace app::MeasurementText
