/*
 * Turns numbers, text and color tables into the big-endian bytes of profile headers and tags. The
 * append functions add one value to the end of a caller's buffer, and the tag functions are built
 * from them, so a field's place follows from the order of calls. xyzOnD50 and mediaRelative
 * prepare color values, which encodeL and encodeAB turn into table codes. Nothing is kept between
 * calls.
 */
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app::ICCEncoding {

void appendSignature(std::string_view signature, ICCBytes& to) {
  // Header and directory fields sit at fixed offsets, so a signature of another length would shift
  // everything after it.
  if (signature.size() != 4) throw std::invalid_argument("ICC signatures have four bytes");
  to.insert(to.end(), signature.begin(), signature.end());
}

void appendUInt16(std::uint16_t value, ICCBytes& to) {
  to.push_back(static_cast<std::uint8_t>(value >> 8));
  to.push_back(static_cast<std::uint8_t>(value));
}

void appendUInt32(std::uint32_t value, ICCBytes& to) {
  for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendS15Fixed16(double value, ICCBytes& to) {
  std::int32_t fixed = 0;
  // Saturates just below 32768, where the scaled number would no longer fit 32 signed bits. Lower
  // values scale by 65536 and round: 0.9642 becomes 63190, or 0xF6D6.
  if (value >= 32767.99998) {
    fixed = 0x7FFFFFFF;
  } else {
    const double x = std::round(std::max(value, -32768.0) * 65536.0);
    fixed = static_cast<std::int32_t>(x);
  }
  appendUInt32(static_cast<std::uint32_t>(fixed), to);
}

void padToFour(ICCBytes& bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

ICCBytes header(std::uint32_t size, std::string_view deviceClass, std::string_view colorSpace, std::string_view pcs,
                std::uint32_t intent, std::string_view creator) {
  ICCBytes h;
  h.reserve(128);
  appendUInt32(size, h);
  appendSignature("    ", h);
  appendUInt32(0x02100000, h);
  appendSignature(deviceClass, h);
  appendSignature(colorSpace, h);
  appendSignature(pcs, h);
  // A fixed creation date and time keeps the header bytes identical for identical arguments.
  for (std::uint16_t v : {2025, 1, 1, 0, 0, 0}) appendUInt16(v, h);
  appendSignature("acsp", h);
  appendSignature("APPL", h);
  for (int i = 0; i < 5; ++i) appendUInt32(0, h);  // flags, manufacturer, model, attributes
  appendUInt32(intent, h);
  appendS15Fixed16(0.9642, h);
  appendS15Fixed16(1.0, h);
  appendS15Fixed16(0.8249, h);
  appendSignature(creator, h);
  // The fields so far take 84 bytes; 44 zeros complete the fixed 128-byte header that
  // ICCProfileLayout bases its offsets on.
  h.resize(128, 0);
  return h;
}

std::optional<std::string> asciiTransliteration(const std::string& text) {
  static const std::pair<const char*, const char*> replacements[] = {
      {"\u2014", "-"},  {"\u2013", "-"},  {"\u2212", "-"},  {"\u2018", "'"},  {"\u2019", "'"},   {"\u201C", "\""},
      {"\u201D", "\""}, {"\u2026", "..."}, {"\u00D7", "x"}, {"\u00A0", " "},  {"\u00DF", "ss"}, {"\u00E6", "ae"},
      {"\u00C6", "AE"}, {"\u0153", "oe"}, {"\u0152", "OE"}, {"\u00F8", "o"},  {"\u00D8", "O"},  {"\u0142", "l"},
      {"\u0141", "L"},  {"\u0111", "d"},  {"\u0110", "D"},
  };
  if (!platform::isValidUTF8(text)) return std::nullopt;
  std::string s = text;
  for (const auto& [find, replacement] : replacements) {
    const std::string_view f(find);
    // The search resumes after the inserted text, so a replacement is not scanned again; "5×7…"
    // becomes "5x7...".
    for (std::size_t at = s.find(f); at != std::string::npos; at = s.find(f, at + std::string_view(replacement).size()))
      s.replace(at, f.size(), replacement);
  }
  s = platform::foldDiacritics(s);
  // Lossy: what still has no ASCII form becomes "?".
  std::string ascii;
  for (char32_t c : platform::codePoints(s)) ascii += c < 0x80 ? static_cast<char>(c) : '?';
  return ascii;
}

// Writes the description three times: as ASCII, as UTF-16 and in a fixed Mac field. Text that is
// not valid UTF-8 leaves the ASCII form empty, so only its terminator is counted.
ICCBytes descTag(const std::string& description) {
  ICCBytes t;
  appendSignature("desc", t);
  appendUInt32(0, t);
  const std::string ascii = asciiTransliteration(description).value_or("");
  appendUInt32(static_cast<std::uint32_t>(ascii.size() + 1), t);
  t.insert(t.end(), ascii.begin(), ascii.end());
  t.push_back(0);
  appendUInt32(0, t);  // Unicode language code
  std::vector<std::uint16_t> units;
  for (char32_t c : platform::codePoints(description)) {
    // Code points beyond 16 bits take two units: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(c));
    }
  }
  appendUInt32(static_cast<std::uint32_t>(units.size() + 1), t);
  for (std::uint16_t unit : units) appendUInt16(unit, t);
  appendUInt16(0, t);
  appendUInt16(0, t);  // ScriptCode code
  std::string mac;
  if (const auto encoded = platform::encode(description, platform::TextEncoding::macOSRoman))
    mac.assign(encoded->begin(), encoded->end());
  else
    mac = ascii;
  // The 67-byte field must keep a closing zero, so at most 66 bytes of text fit; the count byte
  // includes that zero.
  if (mac.size() > 66) mac.resize(66);
  t.push_back(static_cast<std::uint8_t>(mac.size() + 1));
  ICCBytes field(67, 0);
  std::copy(mac.begin(), mac.end(), field.begin());
  t.insert(t.end(), field.begin(), field.end());
  // Two reserved zero bytes: the tag is 95 + n + 2u bytes before padding.
  t.push_back(0);
  t.push_back(0);
  padToFour(t);
  return t;
}

ICCBytes textTag(const std::string& text) {
  ICCBytes t;
  appendSignature("text", t);
  appendUInt32(0, t);
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
  padToFour(t);
  return t;
}

// Inverts the Lab formula, with L held to 0 to 100. L 50 gives fy = 66 / 116 = 0.569 and Y =
// 0.184; L 0 gives fy = 16 / 116, which the straight-line branch maps to 0.
std::array<double, 3> xyzOnD50(double L, double a, double b) {
  const double fy = L < 100 ? (std::max(L, 0.0) + 16) / 116 : 1.0;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  auto f = [](double v) {
    const double cube = v * v * v;
    return cube > 0.008856 ? cube : (v - 0.13793103448275862) / 7.787;
  };
  return {0.9642 * f(fx), f(fy), 0.8249 * f(fz)};
}

ICCBytes xyzTag(double L, double a, double b) {
  ICCBytes t;
  appendSignature("XYZ ", t);
  appendUInt32(0, t);
  for (double v : xyzOnD50(L, a, b)) appendS15Fixed16(v, t);
  return t;
}

ICCBytes lut16Tag(int inputs, int outputs, int gridPoints, const std::vector<std::vector<std::uint16_t>>& inputTables,
                  const std::vector<std::uint16_t>& clut, const std::vector<std::vector<std::uint16_t>>& outputTables) {
  // These checks come first because they make both table lists non-empty before front() is read
  // below, and let the counts fit single bytes.
  if (inputs < 1 || outputs < 1 || inputs > 255 || outputs > 255 || gridPoints < 2 || gridPoints > 255 ||
      inputTables.size() != static_cast<std::size_t>(inputs) ||
      outputTables.size() != static_cast<std::size_t>(outputs))
    throw std::invalid_argument("lut16 channel or grid counts out of range");
  std::size_t nodes = 1;
  for (int i = 0; i < inputs; ++i) nodes *= static_cast<std::size_t>(gridPoints);
  const std::size_t inEntries = inputTables.front().size();
  const std::size_t outEntries = outputTables.front().size();
  const bool consistent =
      clut.size() == nodes * static_cast<std::size_t>(outputs) && inEntries >= 2 && inEntries <= 65535 &&
      outEntries >= 2 && outEntries <= 65535 &&
      std::all_of(inputTables.begin(), inputTables.end(), [&](const auto& t) { return t.size() == inEntries; }) &&
      std::all_of(outputTables.begin(), outputTables.end(), [&](const auto& t) { return t.size() == outEntries; });
  if (!consistent) throw std::invalid_argument("lut16 tables of inconsistent shape");
  ICCBytes t;
  // The fixed part is 52 bytes. Three 256-entry tables on each side of a 17-point grid give 52 + 2
  // × (768 + 14739 + 768) = 32602 bytes, padded to 32604.
  t.reserve(52 + 2 * (inEntries * inputTables.size() + clut.size() + outEntries * outputTables.size()) + 4);
  appendSignature("mft2", t);
  appendUInt32(0, t);
  t.push_back(static_cast<std::uint8_t>(inputs));
  t.push_back(static_cast<std::uint8_t>(outputs));
  t.push_back(static_cast<std::uint8_t>(gridPoints));
  t.push_back(0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) appendS15Fixed16(r == c ? 1.0 : 0.0, t);
  appendUInt16(static_cast<std::uint16_t>(inEntries), t);
  appendUInt16(static_cast<std::uint16_t>(outEntries), t);
  for (const auto& table : inputTables)
    for (std::uint16_t v : table) appendUInt16(v, t);
  for (std::uint16_t v : clut) appendUInt16(v, t);
  for (const auto& table : outputTables)
    for (std::uint16_t v : table) appendUInt16(v, t);
  padToFour(t);
  return t;
}

// Divides each entry's XYZ by that of the last entry. Gray of L 50 on paper of L 95 becomes 116 ×
// 66 / 111 - 16 = 52.97.
std::vector<shared::CIELab> mediaRelative(const std::vector<shared::CIELab>& ramp) {
  if (ramp.empty()) return ramp;
  const auto& last = ramp.back();
  const auto white = xyzOnD50(last.L, last.a, last.b);
  // A component near zero would make the divisions below explode, so such a ramp is returned
  // unchanged; the negated form also catches NaN.
  if (!(white[0] > 1e-9 && white[1] > 1e-9 && white[2] > 1e-9)) return ramp;
  auto g = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  std::vector<shared::CIELab> result;
  result.reserve(ramp.size());
  for (const auto& entry : ramp) {
    const auto xyz = xyzOnD50(entry.L, entry.a, entry.b);
    const double gx = g(xyz[0] / white[0]);
    const double gy = g(xyz[1] / white[1]);
    const double gz = g(xyz[2] / white[2]);
    result.emplace_back(116 * gy - 16, 500 * (gx - gy), 200 * (gy - gz));
  }
  // Rounding can leave the paper a hair off white; setting it exactly makes it encode as pure
  // white.
  result.back() = shared::CIELab(100, 0, 0);
  return result;
}

std::uint16_t encodeL(double L) {
  // 100 maps to 65280, not 65535, and 50 to 32640; clamping first keeps the cast in range.
  return static_cast<std::uint16_t>(std::round(std::clamp(L, 0.0, 100.0) * 65280.0 / 100.0));
}

std::uint16_t encodeAB(double ab) {
  // Neutral 0 becomes 128 × 256 = 32768, and the limits -128 and 127 become 0 and 65280.
  return static_cast<std::uint16_t>(std::round((std::clamp(ab, -128.0, 127.0) + 128.0) * 65280.0 / 255.0));
}

}  // namespace app::ICCEncoding
