/*
 * Feeds small XMP documents to the reader and checks what it keeps, skips and refuses. The helpers
 * build a document and write it under a temporary home, because read takes a path while parse
 * takes the text itself. The two fail differently: parse returns an empty optional when the XML
 * does not parse, while read throws an XMPReadError and also refuses a document without settings.
 * Curves are first kept as fractional points and become whole grid points only in
 * masterPointCurve.
 */
#include "main/presets/XMPPresetReader.hpp"

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

// The attributes go inside the opening Description tag and the body between its tags, so a caller
// chooses which of the two forms a setting takes.
std::string document(const std::string& descriptionAttributes, const std::string& body) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" " +
         descriptionAttributes + ">\n" + body + "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

std::string curve(const std::string& element, const std::vector<std::string>& items) {
  std::string text = "<" + element + "><rdf:Seq>";
  for (const auto& item : items) text += "<rdf:li>" + item + "</rdf:li>";
  return text + "</rdf:Seq></" + element + ">\n";
}

std::filesystem::path writeFile(const std::string& name, const std::string& text) {
  const auto path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, text);
  return path;
}

TEST(XMPPresetReader, ReadsAttributesDefaultLanguageTextsAndCurves) {
  const auto text = document(
      "crs:ProcessVersion=\"11.0\" crs:ToneCurveName2012=\"Custom\" crs:Note=\"a &amp; b\" other=\"x\"",
      "<crs:Name><rdf:Alt><rdf:li xml:lang=\"de\">Kurve</rdf:li><rdf:li xml:lang=\"x-default\"> Curve </rdf:li>"
      "</rdf:Alt></crs:Name>\n"
      "<crs:Description><rdf:Alt><rdf:li xml:lang=\"x-default\"/></rdf:Alt></crs:Description>\n"
      "<crs:Group><rdf:Alt><rdf:li xml:lang=\"fr\">Groupe</rdf:li></rdf:Alt></crs:Group>\n" +
          curve("crs:ToneCurvePV2012", {"0, 0", "127.5,127.5", "1;2", "a, b", "1, 2, 3", " 255 ,\t255 "}) +
          curve("crs:ToneCurveRed", {"0, 10", "255, 245"}));
  const auto parsed = XMPPresetReader::read(writeFile("a.xmp", text));
  EXPECT_EQ(parsed.processVersion(), "11.0");
  EXPECT_EQ(parsed.toneCurveName(), "Custom");
  EXPECT_EQ(parsed.attributes.at("crs:Note"), "a & b");
  EXPECT_EQ(parsed.attributes.count("other"), 0u);
  EXPECT_EQ(parsed.name(), "Curve");
  EXPECT_EQ(parsed.textFields.at("crs:Description"), "");
  EXPECT_FALSE(parsed.group());
  ASSERT_TRUE(parsed.masterCurve());
  EXPECT_EQ(*parsed.masterCurve(), (std::vector<ParsedPreset::Point>{{0, 0}, {127.5, 127.5}, {255, 255}}));
  EXPECT_EQ(parsed.curves.at("crs:ToneCurveRed").size(), 2u);
}

TEST(XMPPresetReader, MasterPointCurveRoundsAndRefusesPointsOffTheGrid) {
  auto master = [](std::vector<std::string> items) {
    return XMPPresetReader::parse(document("crs:A=\"1\"", curve("crs:ToneCurvePV2012", items)))->masterPointCurve();
  };
  // 127.5 lies halfway between two steps and must round up to 128 on both axes.
  const auto rounded = master({"0, 0", "127.5, 127.5", "255, 255"});
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->points[1], (ControlPoint{128, 128}));
  // A bad point must refuse the whole curve. If it were merely dropped, the two remaining points
  // would still form a valid straight curve, and the preset would silently lose its bend.
  EXPECT_FALSE(master({"0, 0", "12, 300", "255, 255"}));
  EXPECT_FALSE(master({"0, 0", "nan, 3", "255, 255"}));
  // This number parses as a double but fits no integer type, and converting it would be undefined
  // behaviour in C++, so the range has to be checked before rounding to an integer.
  EXPECT_FALSE(master({"0, 0", "1e300, 3", "255, 255"}));
  EXPECT_FALSE(master({"0, 0"}));
}

// The older element stays available under its own key in curves, but masterCurve looks for the
// PV2012 element and does not fall back to this one.
TEST(XMPPresetReader, LegacyMasterCurveIsKeptButNotUsedAsTheMaster) {
  const auto parsed = XMPPresetReader::parse(document("", curve("crs:ToneCurve", {"0, 0", "255, 255"})));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->curves.count("crs:ToneCurve"), 1u);
  EXPECT_FALSE(parsed->masterCurve());
}

// A name alone is not a setting, so the first case parses and is still refused. The two cases with
// a document type declaration hold well-formed XML, yet they must report the same parse failure as
// truly broken text, so the reader has to reject the declaration itself instead of expanding
// entities.
TEST(XMPPresetReader, RefusesWhatIsNoPreset) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"name-only.xmp",
       document("", "<crs:Name><rdf:Alt><rdf:li xml:lang=\"x-default\">N</rdf:li></rdf:Alt></crs:Name>"),
       "name-only.xmp is not a develop preset: no camera-raw settings found in it"},
      {"broken.xmp", "<x:xmpmeta><rdf:RDF>", "broken.xmp is not a develop preset: the XML did not parse"},
      {"empty.xmp", "", "empty.xmp is not a develop preset: the XML did not parse"},
      {"dtd.xmp",
       "<!DOCTYPE x [<!ENTITY e \"crs\">]>" + document("crs:A=\"&e;\"", ""),
       "dtd.xmp is not a develop preset: the XML did not parse"},
      {"external.xmp",
       "<!DOCTYPE x SYSTEM \"file:///etc/passwd\">" + document("crs:A=\"1\"", ""),
       "external.xmp is not a develop preset: the XML did not parse"},
  };
  for (const auto& c : cases) {
    try {
      XMPPresetReader::read(writeFile(c.name, c.text));
      // Reached only when read returns normally, so a missing exception fails the test; the catch
      // block is needed to compare both kind and message.
      ADD_FAILURE() << c.name;
    } catch (const XMPReadError& error) {
      EXPECT_EQ(error.kind(), XMPReadError::Kind::notAPreset);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  try {
    XMPPresetReader::read(testsupport::temporaryHome() / "missing.xmp");
    ADD_FAILURE();
  } catch (const XMPReadError& error) {
    EXPECT_EQ(error.kind(), XMPReadError::Kind::unreadable);
    // Only the beginning is compared, which leaves the reason after the colon open.
    EXPECT_EQ(std::string(error.what()).rfind("could not read missing.xmp: ", 0), 0u);
  }
  // An empty Description is still good XML, so parse accepts it; the demand for at least one
  // setting belongs to read.
  EXPECT_TRUE(XMPPresetReader::parse(document("", "")));
  EXPECT_FALSE(XMPPresetReader::parse(std::string_view("<a>")));
}

// Leaving the nested Description must not end the reading: A and C come from the two outer
// siblings, while B and the curve sit one level deeper and are ignored. The rdf and crs prefixes
// are not declared here, so the reader must go by the literal prefixed names.
TEST(XMPPresetReader, NestedDescriptionsContributeNothingButALaterSiblingDoes) {
  const auto text =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>"
      "<rdf:Description crs:A=\"1\"><rdf:Description crs:B=\"2\">" +
      curve("crs:ToneCurvePV2012", {"0, 0", "255, 255"}) +
      "</rdf:Description></rdf:Description><rdf:Description crs:C=\"3\"/></rdf:RDF></x:xmpmeta>";
  const auto parsed = XMPPresetReader::parse(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->attributes, (std::map<std::string, std::string>{{"crs:A", "1"}, {"crs:C", "3"}}));
  EXPECT_TRUE(parsed->curves.empty());
}

TEST(XMPPresetReader, FindsPresetFilesSortedAndSkipsHiddenOnes) {
  const auto root = testsupport::temporaryHome() / "presets";
  // The content is no preset at all, which shows that files are chosen by name alone. The
  // extension matches in any case, and a hidden folder hides what is inside it.
  for (const char* name : {"a.xmp", "B.XMP", ".c.xmp", "notes.txt", "sub/d.xmp", ".hidden/e.xmp"}) {
    std::filesystem::create_directories((root / name).parent_path());
    platform::writeFileAtomically(root / name, std::string_view("x"));
  }
  // The order is by character code, so the capital B comes before the small a.
  EXPECT_EQ(XMPPresetReader::presetFiles(root),
            (std::vector<std::filesystem::path>{root / "B.XMP", root / "a.xmp", root / "sub/d.xmp"}));
  EXPECT_TRUE(XMPPresetReader::presetFiles(root / "missing").empty());
}

}  // namespace
}  // namespace tool
