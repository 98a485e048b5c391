/*
 * Builds a Camera Raw preset document as one string and stores it under a file name derived from
 * the preset's name. Control runs from write into xmp, which checks the preset, gathers the
 * attributes in order, then appends the text elements and the four curves. Values taken from the
 * preset pass through escape on their way into the markup, apart from curve points, which are
 * written as numbers. Both escape and safeFileName walk their text with nextCodePoint, so they
 * agree on what counts as invalid UTF-8. No state is kept between calls.
 */
#include "main/presets/XMPPresetWriter.hpp"

#include "main/ledger/ContentHash.hpp"
#include "main/presets/AdobeCameraRaw.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace tool {
namespace XMPPresetWriter {
namespace {

// One code point from UTF-8, or nothing for an invalid sequence (one byte is
// then consumed).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
  // The caller must ensure i < text.size(), because the lead byte is read unchecked. On success i
  // moves past the whole sequence. For example E2 82 AC starts with value 2, becomes 0x82 after
  // the second byte and 0x20AC after the third, and i advances by 3.
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is rejected before its continuation bytes are read,
  // which keeps text[i + k] in range.
  if (i + length > text.size()) {
    ++i;
    return std::nullopt;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if ((byte & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so a valid character that follows a broken sequence is
      // still decoded on the next call.
      ++i;
      return std::nullopt;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  // Each length has a smallest value it may encode. C0 80 would decode to 0, which fits in one
  // byte, so it is refused; surrogates and values above 0x10FFFF are refused below.
  const bool overlong = (length == 2 && value < 0x80) || (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += length;
  return value;
}

// Covers the C0 set, DEL and the C1 set (0x80 to 0x9F).
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::string pointText(const ControlPoint& point) {
  return std::to_string(point.input) + ", " + std::to_string(point.output);
}

// Joins the points with semicolons, as in "a, b;c, d". An absent curve and one without points both
// give empty text. The result feeds the UUID, so changing this format changes the UUID of presets
// that have curves.
std::string curveText(const std::optional<PointCurve>& curve) {
  if (!curve) return "";
  std::string text;
  for (std::size_t i = 0; i < curve->points.size(); ++i) {
    if (i > 0) text += ";";
    text += pointText(curve->points[i]);
  }
  return text;
}

std::string quotedValue(std::string_view value) { return "\"" + escape(value) + "\""; }

// The element name goes in unescaped and must already be a valid XML name; only the text is
// escaped. Empty text still yields an x-default entry, as a self-closing element.
void languageAlternative(std::string& out, std::string_view element, std::string_view text) {
  out += "   <" + std::string(element) + ">\n";
  out += "    <rdf:Alt>\n";
  if (!text.empty()) {
    out += "     <rdf:li xml:lang=\"x-default\">" + escape(text) + "</rdf:li>\n";
  } else {
    out += "     <rdf:li xml:lang=\"x-default\"/>\n";
  }
  out += "    </rdf:Alt>\n";
  out += "   </" + std::string(element) + ">\n";
}

void sequence(std::string& out, std::string_view element, const std::optional<PointCurve>& curve) {
  // An absent curve is written out as the identity curve, so the element always carries a definite
  // curve. A curve that is present but has no points gives an empty sequence.
  const PointCurve written = curve ? *curve : PointCurve::identity(PointCurveGrid::adobeToneCurvePV2012());
  out += "   <" + std::string(element) + ">\n";
  out += "    <rdf:Seq>\n";
  for (const auto& point : written.points) out += "     <rdf:li>" + pointText(point) + "</rdf:li>\n";
  out += "    </rdf:Seq>\n";
  out += "   </" + std::string(element) + ">\n";
}

}  // namespace

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Remembers where the character began, so that its original bytes can be copied unchanged once
    // nextCodePoint has moved i.
    const std::size_t start = i;
    auto c = nextCodePoint(text, i);
    if (!c) {
      // One U+FFFD is written per rejected byte: a text ending in the cut-off sequence E2 82 gets
      // two of them.
      out += "\xEF\xBF\xBD";
      continue;
    }
    switch (*c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 carries tab, line feed and carriage return of the C0 set only.
        if (*c < 0x20 && *c != '\t' && *c != '\n' && *c != '\r') break;
        // XML 1.0 also excludes these two code points, so they are dropped like the controls
        // above.
        if (*c == 0xFFFE || *c == 0xFFFF) break;
        out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string safeFileName(std::string_view name) {
  static constexpr std::string_view replaced = "/:\\?%*|\"<>";
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    auto c = nextCodePoint(name, i);
    if (!c) {
      // The replacement test is limited to ASCII because the cast to char keeps only the low byte:
      // U+012F would otherwise pass for "/" (0x2F). "A/B: C" becomes "A-B- C".
      out += "\xEF\xBF\xBD";
    } else if ((*c < 0x80 && replaced.find(static_cast<char>(*c)) != std::string_view::npos) || isControl(*c)) {
      out += "-";
    } else {
      out.append(name.substr(start, i - start));
    }
  }
  // Trimming follows replacement, so a leading tab has already become "-" and stays in the name.
  auto trimmed = platform::trimWhitespaceAndNewlines(out);
  return trimmed.empty() ? std::string("preset") : std::string(trimmed);
}

std::string uuid(const DevelopPreset& preset) {
  // The order of these fields is part of the identity; reordering them or adding one gives
  // existing presets new UUIDs.
  const auto digest = ContentHash::identity({preset.name, preset.group, preset.processVersion,
                                             curveText(preset.toneCurve), curveText(preset.redCurve),
                                             curveText(preset.greenCurve), curveText(preset.blueCurve)});
  std::string upper = digest.substr(0, 32);
  for (auto& c : upper) {
    // Only the letters a to f need changing; digits stay as they are.
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string xmp(const DevelopPreset& preset, bool pastAdobesPointLimit) {
  // A name made only of whitespace counts as empty too.
  if (platform::trimWhitespaceAndNewlines(preset.name).empty()) throw XMPWriteError::emptyName();
  if (!pastAdobesPointLimit) {
    const std::pair<const std::optional<PointCurve>*, const char*> curves[] = {
        {&preset.toneCurve, "master"}, {&preset.redCurve, "red"}, {&preset.greenCurve, "green"}, {&preset.blueCurve, "blue"}};
    for (const auto& [curve, label] : curves) {
      // Absent curves are skipped, and a curve with exactly the maximum number of points passes.
      // The first curve over the limit, in the order master, red, green, blue, is the one
      // reported.
      if (*curve && static_cast<std::int64_t>((*curve)->points.size()) > AdobeCameraRaw::maxControlPoints) {
        throw XMPWriteError::tooManyControlPoints(static_cast<std::int64_t>((*curve)->points.size()),
                                                  AdobeCameraRaw::maxControlPoints, label);
      }
    }
  }

  std::vector<std::pair<std::string, std::string>> attributes = {
      {"crs:PresetType", "Normal"},
      {"crs:Cluster", ""},
      {"crs:UUID", uuid(preset)},
      {"crs:SupportsAmount", "False"},
      {"crs:SupportsColor", "True"},
      {"crs:SupportsMonochrome", "True"},
      {"crs:SupportsHighDynamicRange", "True"},
      {"crs:SupportsNormalDynamicRange", "True"},
      {"crs:SupportsSceneReferred", "True"},
      {"crs:SupportsOutputReferred", "True"},
      {"crs:CameraModelRestriction", ""},
      {"crs:Copyright", ""},
      {"crs:ContactInfo", ""},
      {"crs:ProcessVersion", preset.processVersion},
  };
  // Records whether the pinned fields already supplied the grayscale attribute, since a second one
  // with the same name would make the XML malformed.
  bool grayscalePinned = false;
  // Other kinds get no pinned fields, only the common attributes.
  if (preset.kind == DevelopPreset::Kind::chartIdentity || preset.kind == DevelopPreset::Kind::rawCapture) {
    const auto& pinned = preset.kind == DevelopPreset::Kind::chartIdentity ? PinnedSettings::identityFields()
                                                                           : PinnedSettings::rawCaptureFields();
    for (const auto& [name, value] : pinned) {
      // A set grayscale switch wins over the pinned "False"; XML allows one.
      if (name == "crs:ConvertToGrayscale" && preset.convertToGrayscale) {
        attributes.emplace_back(name, "True");
        grayscalePinned = true;
        continue;
      }
      if (name == "crs:ConvertToGrayscale") grayscalePinned = true;
      attributes.emplace_back(name, value);
    }
  }
  // Reached with the flag unset when the kind has no pinned fields or its table lacks the
  // grayscale entry.
  if (preset.convertToGrayscale && !grayscalePinned) attributes.emplace_back("crs:ConvertToGrayscale", "True");
  attributes.emplace_back("crs:ToneCurveName2012", preset.hasBentCurve() ? "Custom" : "Linear");
  attributes.emplace_back("crs:HasSettings", "True");

  std::string out;
  out += "<x:xmpmeta xmlns:x=\"" + std::string(AdobeCameraRaw::xmpMetaNamespace) + "\" x:xmptk=" +
         quotedValue(toolkitString) + ">\n";
  out += " <rdf:RDF xmlns:rdf=\"" + std::string(AdobeCameraRaw::rdfNamespace) + "\">\n";
  out += "  <rdf:Description rdf:about=\"\"\n";
  out += "    xmlns:crs=\"" + std::string(AdobeCameraRaw::crsNamespace) + "\"\n";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    out += "   " + attributes[i].first + "=" + quotedValue(attributes[i].second);
    // The last attribute also closes the start tag, so the list must be complete before this loop.
    out += i + 1 == attributes.size() ? ">\n" : "\n";
  }
  languageAlternative(out, "crs:Name", preset.name);
  languageAlternative(out, "crs:ShortName", preset.name);
  languageAlternative(out, "crs:SortName", preset.name);
  languageAlternative(out, "crs:Group", preset.group);
  languageAlternative(out, "crs:Description", preset.summary.value_or(""));
  sequence(out, "crs:ToneCurvePV2012", preset.toneCurve);
  sequence(out, "crs:ToneCurvePV2012Red", preset.redCurve);
  sequence(out, "crs:ToneCurvePV2012Green", preset.greenCurve);
  sequence(out, "crs:ToneCurvePV2012Blue", preset.blueCurve);
  out += "  </rdf:Description>\n";
  out += " </rdf:RDF>\n";
  out += "</x:xmpmeta>\n";
  return out;
}

std::filesystem::path write(const DevelopPreset& preset, const std::filesystem::path& folder,
                            bool pastAdobesPointLimit) {
  // The document is built first, so a refused preset throws before the file system is touched.
  const auto document = xmp(preset, pastAdobesPointLimit);
  const auto file = folder / (safeFileName(preset.name) + ".xmp");
  platform::writeFileAtomically(file, document);
  return file;
}

}  // namespace XMPPresetWriter
}  // namespace tool
