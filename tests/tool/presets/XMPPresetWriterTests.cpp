/*
 * Turns presets into XMP text and files, and checks the result both as literal text and by reading
 * it back with XMPPresetReader. Checks on the name and the curve sizes stop a preset with an
 * XMPWriteError, and a flag lifts the curve limit. The UUID is derived from the preset, so equal
 * presets give equal files and the tests can compute the expected value themselves.
 */
#include "main/presets/XMPPresetReader.hpp"
#include "main/presets/XMPPresetWriter.hpp"

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

// Spreads the points evenly along the diagonal, rounding down: for 17 points they start 0, 15, 31
// and end at exactly 255. The count must be at least 2, since 1 would divide by zero, and at most
// 256, beyond which inputs would repeat.
PointCurve curveOf(std::int64_t count) {
  std::vector<ControlPoint> points;
  for (std::int64_t i = 0; i < count; ++i) points.push_back({i * 255 / (count - 1), i * 255 / (count - 1)});
  return PointCurve(points);
}

DevelopPreset correction(std::string name, std::optional<PointCurve> tone = std::nullopt) {
  return DevelopPreset(DevelopPreset::Kind::correction, std::move(name), "SorvaneDN", std::move(tone));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character further on, not after the match, so overlapping matches count
  // as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(XMPPresetWriter, RefusesAnEmptyNameAndCurvesPastTheLimit) {
  // A name of nothing but white space is as empty as no name, and the line break shows that this
  // covers more than spaces.
  for (const char* name : {"", "   ", "\n"}) {
    try {
      XMPPresetWriter::xmp(correction(name));
      ADD_FAILURE() << name;
    } catch (const XMPWriteError& error) {
      EXPECT_EQ(error.kind(), XMPWriteError::Kind::emptyName);
    }
  }
  // 16 points are the last size accepted and 17 the first refused.
  EXPECT_NO_THROW(XMPPresetWriter::xmp(correction("p", curveOf(16))));
  try {
    XMPPresetWriter::xmp(correction("p", curveOf(17)));
    ADD_FAILURE();
  } catch (const XMPWriteError& error) {
    EXPECT_STREQ(error.what(),
                 "the master curve has 17 control points, more than the 16 this preset format holds. Lightroom does "
                 "not truncate an oversized curve — it silently ignores it and keeps whatever curve was applied "
                 "before, which is worse.");
  }
  // The second argument lifts the limit, so the same 17 points now pass.
  EXPECT_NO_THROW(XMPPresetWriter::xmp(correction("p", curveOf(17)), true));
  // Two curves are too long, and the error names red, the first one in order, not the one with
  // more points.
  DevelopPreset both(DevelopPreset::Kind::correction, "p", "g", std::nullopt, curveOf(20), std::nullopt, curveOf(30));
  try {
    XMPPresetWriter::xmp(both);
    ADD_FAILURE();
  } catch (const XMPWriteError& error) {
    EXPECT_EQ(error.curve(), "red");
  }
}

TEST(XMPPresetWriter, SafeFileNamesReplaceSeparatorsAndControlCharacters) {
  const struct {
    std::string name;
    const char* stem;
  } cases[] = {
      {"Gloss/Matte: 50%", "Gloss-Matte- 50-"},
      {"???", "---"},
      {" spaced ", "spaced"},
      {"  ", "preset"},
      {std::string("a\0b", 3), "a-b"},
      {"line\nbreak\x7f", "line-break-"},
      {"../up", "..-up"},
      {"/\xCC\x81", "-\xCC\x81"},  // a combining mark never shields a slash
  };
  for (const auto& c : cases) EXPECT_EQ(XMPPresetWriter::safeFileName(c.name), c.stem) << c.name;
}

TEST(XMPPresetWriter, EscapesTheFiveCharactersAndKeepsTheDocumentWellFormed) {
  EXPECT_EQ(XMPPresetWriter::escape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
  // The ampersand must be escaped even when a combining mark follows it; the two bytes of the mark
  // pass through unchanged.
  EXPECT_EQ(XMPPresetWriter::escape("&\xCC\x81"), "&amp;\xCC\x81");
  // Tab and line break are legal in XML 1.0 and stay. The zero byte and 0x01 are not allowed there
  // even in escaped form, so they are dropped.
  EXPECT_EQ(XMPPresetWriter::escape(std::string("t\tn\nz\0\x01", 7)), "t\tn\nz");
  // A lone 0xFF is not valid UTF-8 and becomes U+FFFD, whose three bytes are expected here.
  EXPECT_EQ(XMPPresetWriter::escape("\xFF"), "\xEF\xBF\xBD");
  // The length of 15 takes in the closing control byte, which must be missing from the text below.
  DevelopPreset preset(DevelopPreset::Kind::correction, std::string("Fish & \"Chips\"\x01", 15), "G<1>");
  const auto text = XMPPresetWriter::xmp(preset);
  EXPECT_NE(text.find("<rdf:li xml:lang=\"x-default\">Fish &amp; &quot;Chips&quot;</rdf:li>"), std::string::npos);
  const auto parsed = XMPPresetReader::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->group(), "G<1>");
}

TEST(XMPPresetWriter, WritesTheFixedLayout) {
  // The spaces around the name are written as they are, although the reader trims them, and the
  // empty group becomes a self-closed item rather than being left out.
  DevelopPreset preset(DevelopPreset::Kind::correction, " Pt ", "", PointCurve({{0, 0}, {128, 140}, {255, 255}}));
  const auto text = XMPPresetWriter::xmp(preset);
  const std::string head =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"SorvaneLightroom\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"\n"
      "   crs:PresetType=\"Normal\"\n"
      "   crs:Cluster=\"\"\n"
      "   crs:UUID=\"" + XMPPresetWriter::uuid(preset) + "\"\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("   crs:ProcessVersion=\"11.0\"\n   crs:ToneCurveName2012=\"Custom\"\n   crs:HasSettings=\"True\">\n"),
            std::string::npos);
  EXPECT_NE(text.find("   <crs:Name>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"x-default\"> Pt </rdf:li>\n"),
            std::string::npos);
  EXPECT_NE(text.find("   <crs:Group>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"x-default\"/>\n"), std::string::npos);
  EXPECT_NE(text.find("   <crs:ToneCurvePV2012>\n    <rdf:Seq>\n     <rdf:li>0, 0</rdf:li>\n     <rdf:li>128, 140</rdf:li>\n"),
            std::string::npos);
  // Only the master curve was given, yet red, green and blue are written too, as straight lines.
  // The master does not match this pattern because its second point is 128, 140.
  EXPECT_EQ(occurrences(text, "<rdf:li>0, 0</rdf:li>\n     <rdf:li>255, 255</rdf:li>"), 3u);
  EXPECT_TRUE(text.ends_with("  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n"));
  EXPECT_EQ(occurrences(text, "crs:"), occurrences(XMPPresetWriter::xmp(preset), "crs:"));
}

TEST(XMPPresetWriter, PinnedSettingsFollowTheKind) {
  auto attributes = [](DevelopPreset::Kind kind, bool grayscale) {
    DevelopPreset preset(kind, "p", "g");
    preset.convertToGrayscale = grayscale;
    return XMPPresetReader::parse(XMPPresetWriter::xmp(preset))->attributes;
  };
  const auto plain = attributes(DevelopPreset::Kind::correction, false);
  EXPECT_EQ(plain.size(), 16u);
  EXPECT_EQ(plain.at("crs:ToneCurveName2012"), "Linear");
  EXPECT_EQ(attributes(DevelopPreset::Kind::correction, true).at("crs:ConvertToGrayscale"), "True");
  // The attributes land in a map keyed by name, so the sum of 55 holds only if none of the 39
  // identity fields shares a name with the 16 basic ones.
  EXPECT_EQ(attributes(DevelopPreset::Kind::chartIdentity, false).size(), 16u + 39u);
  EXPECT_EQ(attributes(DevelopPreset::Kind::chartIdentity, true).at("crs:ConvertToGrayscale"), "True");
  EXPECT_EQ(attributes(DevelopPreset::Kind::rawCapture, false).at("crs:CameraProfile"), "Adobe Standard");
}

TEST(XMPPresetWriter, TheSamePresetGivesTheSameBytesAndAPointChangesTheUUID) {
  const auto folder = testsupport::temporaryHome();
  const auto preset = correction("Same", PointCurve({{0, 0}, {100, 120}, {255, 255}}));
  const auto first = XMPPresetWriter::write(preset, folder);
  const auto bytes = platform::readFile(first);
  // Writing to an existing file replaces it; the same preset must give the same path and the same
  // bytes.
  const auto second = XMPPresetWriter::write(preset, folder);
  EXPECT_EQ(first, folder / "Same.xmp");
  EXPECT_EQ(platform::readFile(second), bytes);
  // One point moves by a single step while the name stays the same, so the UUID must depend on the
  // curve data too.
  const auto changed = correction("Same", PointCurve({{0, 0}, {100, 121}, {255, 255}}));
  EXPECT_NE(XMPPresetWriter::uuid(changed), XMPPresetWriter::uuid(preset));
  EXPECT_EQ(XMPPresetWriter::uuid(preset).size(), 32u);
  // The UUID has no dashes, and any hexadecimal letters in it must be capitals.
  EXPECT_EQ(XMPPresetWriter::uuid(preset).find_first_of("abcdef-"), std::string::npos);

  const auto parsed = XMPPresetReader::read(first);
  EXPECT_EQ(parsed.name(), "Same");
  EXPECT_EQ(parsed.attributes.at("crs:UUID"), XMPPresetWriter::uuid(preset));
  EXPECT_EQ(parsed.curves.size(), 4u);
  // The points are whole numbers on the grid, so the trip through text and back loses nothing.
  EXPECT_EQ(parsed.masterPointCurve(), preset.toneCurve);
}

TEST(XMPPresetWriter, AMissingFolderFailsAndCreatesNothing) {
  const auto folder = testsupport::temporaryHome() / "missing";
  // The writer does not create the target folder; the caller must make sure it exists. The type of
  // the exception is left open.
  EXPECT_ANY_THROW(XMPPresetWriter::write(correction("p"), folder));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tool
