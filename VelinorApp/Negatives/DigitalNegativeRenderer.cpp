#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"

#include "VelinorApp/Negatives/GradientStrip.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/image/ColorProfiles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace app {

namespace {

constexpr std::array<double, 4> luminance{0.2126, 0.7152, 0.0722, 0};

// Byte length of the line separator at text[i] (LF, CR, VT, FF, NEL, LS, PS), or 0.
std::size_t newlineAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const auto d = static_cast<unsigned char>(text[i + 2]);
    if (d == 0xA8 || d == 0xA9) return 3;
  }
  return 0;
}

// Byte length of the horizontal white space at text[i] (tab and the space
// separators), or 0.
std::size_t spaceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = byte(i);
  if (c == ' ' || c == '\t') return 1;
  if (c == 0xC2 && byte(i + 1) == 0xA0) return 2;
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    const unsigned d = byte(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xAF) return 3;
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;
  return 0;
}

// Pieces between white space; empty pieces kept, as a plain split gives them.
std::vector<std::string_view> splitAtSpace(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (const std::size_t n = spaceAt(line, i)) {
      pieces.push_back(line.substr(start, i - start));
      i += n;
      start = i;
    } else {
      ++i;
    }
  }
  pieces.push_back(line.substr(start));
  return pieces;
}

std::string_view trimmed(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size()) {
    const std::size_t n = spaceAt(line, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < line.size();) {
    if (const std::size_t n = spaceAt(line, i)) {
      i += n;
    } else {
      end = ++i;
    }
  }
  return line.substr(begin, end - begin);
}

bool startsWithUpper(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// A decimal floating-point number in the C locale: sign, digits with an
// optional ".", optional exponent. No hexadecimal, no "inf" or "nan", and an
// overflow to infinity is no number either.
std::optional<double> cLocaleNumber(std::string_view piece) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') ++i;
    return i - from;
  };
  if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < piece.size() && piece[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < piece.size() && (piece[i] == 'e' || piece[i] == 'E')) {
    ++i;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != piece.size()) return std::nullopt;
  const auto value = platform::parseDouble(piece);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A gradient strip of gray levels, one entry per value.
platform::Image neutralStrip(const std::vector<double>& values) {
  std::vector<std::array<double, 3>> levels;
  levels.reserve(values.size());
  for (const double v : values) levels.push_back({v, v, v});
  return gradientStrip(levels, platform::BitmapColorSpace::sRGB);
}

}  // namespace

platform::Image DigitalNegativeRenderer::render(const platform::Image& image, bool mirror,
                                                const std::optional<std::vector<double>>& curve) const {
  platform::Image result = deviceGray(image);
  if (mirror) {
    const double w = result.extent().width;
    result = result.transformed(platform::AffineTransform::scale(-1, 1).translatedBy(-w, 0));
  }
  result = invert(result);
  if (curve && !curve->empty()) result = applyCurve(*curve, result);
  return result;
}

platform::Image DigitalNegativeRenderer::desaturate(const platform::Image& image) const {
  return image.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1});
}

platform::Image DigitalNegativeRenderer::deviceGray(const platform::Image& image) const {
  const platform::Image gray = desaturate(image);
  if (image.sourceHoldsStoredGray()) return gray;
  // One entry per 16-bit level: the conversion is steep near black, where a
  // coarser strip would lift the darkest tones.
  static const platform::Image toGrayGamma22 = neutralStrip(platform::grayGamma22FromSRGB(65536));
  return gray.colorMap(toGrayGamma22);
}

platform::Image DigitalNegativeRenderer::shownOnScreen(const platform::Image& deviceGray) const {
  static const platform::Image toSRGB = neutralStrip(platform::sRGBFromGrayGamma22(65536));
  return deviceGray.colorMap(toSRGB);
}

platform::Image DigitalNegativeRenderer::invert(const platform::Image& image) const { return image.colorInvert(); }

platform::Image DigitalNegativeRenderer::applyCurve(const std::vector<double>& curve,
                                                    const platform::Image& image) const {
  const auto gradient = makeCurveGradient(curve);
  if (!gradient) return image;
  return image.colorMap(*gradient);
}

std::optional<platform::Image> DigitalNegativeRenderer::makeCurveGradient(const std::vector<double>& curve) const {
  if (curve.empty() || curve.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 8)) return std::nullopt;
  std::vector<std::array<double, 3>> levels;
  levels.reserve(curve.size());
  for (const double value : curve) levels.push_back({value / 100, value / 100, value / 100});
  return gradientStrip(levels, workingColorSpace);
}

DigitalNegativeRenderer::CubeTable DigitalNegativeRenderer::readCubeTable(std::string_view text) {
  CubeTable table;
  std::size_t start = 0;
  const auto handleLine = [&](std::string_view raw) {
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') return;
    if (startsWithUpper(line, "LUT_1D_SIZE") || startsWithUpper(line, "LUT_3D_SIZE")) {
      if (const auto declared = platform::parseInteger(splitAtSpace(line).back())) table.declared = *declared;
      return;
    }
    if (startsWithUpper(line, "TITLE") || startsWithUpper(line, "DOMAIN")) return;
    for (const std::string_view piece : splitAtSpace(line)) {
      if (piece.empty()) continue;
      if (const auto number = cLocaleNumber(piece)) table.values.push_back(*number);
      break;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = newlineAt(text, i)) {
      handleLine(text.substr(start, i - start));
      i += n;
      start = i;
    } else {
      ++i;
    }
  }
  handleLine(text.substr(start));
  return table;
}

bool DigitalNegativeRenderer::CubeTable::isCut() const {
  // The declared size trims what was read, so it alone decides a curve of one.
  return declared >= 1 && !values.empty() && (static_cast<std::uint64_t>(declared) > values.size() || declared < 2);
}

std::optional<std::vector<double>> DigitalNegativeRenderer::readCubeLUT(std::string_view text) {
  auto table = readCubeTable(text);
  // A table that holds fewer values than it declares was cut short, and one
  // value is no curve: either would pass for a correction.
  if (table.declared < 1 || table.values.empty() || table.isCut()) return std::nullopt;
  // The declared size only ever trims what was read; it never reserves.
  auto& values = table.values;
  if (static_cast<std::uint64_t>(table.declared) < values.size()) values.resize(static_cast<std::size_t>(table.declared));
  // A value outside the table's range is no level a curve can give (and a
  // huge one would turn infinite in percent): the table is refused.
  for (double& value : values) {
    if (!(value >= 0 && value <= 1)) return std::nullopt;
    value *= 100;
  }
  return values;
}

std::optional<std::string> DigitalNegativeRenderer::cubeLUTShortfall(std::string_view text) {
  const auto table = readCubeTable(text);
  if (!table.isCut()) return std::nullopt;
  const auto held = table.values.size();
  if (static_cast<std::uint64_t>(table.declared) > held)
    return "declares " + std::to_string(table.declared) + " values but holds only " + std::to_string(held) +
           (held == 1 ? " value" : " values") + "; it may have been cut short";
  return "declares only 1 value; a curve needs at least 2";
}

}  // namespace app
