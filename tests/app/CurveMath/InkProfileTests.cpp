/*
 * Checks the conversions between an ink profile in memory, its storable form and JSON text. A
 * profile is turned into the storable structs by asCodable, then into JSON by toJSON, and fromJSON
 * takes the way back with strict checks. Errors in either direction carry the path of the
 * offending member. The names of components are not part of their stored form but the keys of a
 * map, which matters for duplicates. The last test maps ink lists to layout codes.
 */
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"
#include "VelinorApp/CurveMath/VLN_Profile.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace app;
using nlohmann::json;

namespace {

// The level marks one curve value, so a test can tell what component ended up under a name. The
// notes are there to show that storing loses them.
std::shared_ptr<VLN_InkComponent> component(std::string name, double level) {
  auto c = std::make_shared<VLN_InkComponent>(std::move(name));
  c->inkList = std::vector<std::string>{"# K Curve", "# C Curve"};
  c->curveArray = std::vector<std::vector<double>>{{0, level, 65535}, {0, 1.5, 2}};
  c->labArray = std::vector<shared::CIELab>{{95, 0.5, -1}, {40.25, 1, 2}};
  c->notes = "dropped when stored";
  return c;
}

VLN_Profile sampleProfile() {
  VLN_Profile profile;
  // Quotes and a character outside ASCII make the round trip depend on correct escaping and
  // encoding.
  profile.profileName = "Warm \"Platinum\" ✓";
  profile.inkList = profile.inkListfor8Ink;
  profile.inkComponents = {component("Shadows", 100), component("Highlights", 200)};
  profile.inkTypeDict = {{"K", KCMYInkType::gray}, {"C", KCMYInkType::notUsed}, {"M", KCMYInkType::magenta}};
  // The second setting of the preset has no fields set, which covers the case where both of its
  // optional members are missing.
  profile.presets = std::map<std::string, std::vector<BlendSetting>>{
      {"Even", {BlendSetting{"Shadows", std::vector<double>{0.5, 0.25}}, BlendSetting{}}}};
  profile.encodedQuad = std::vector<std::vector<double>>{{0, 12.75, 65535}};
  return profile;
}

// The error's key is the member's path; the message names it too.
void expectDecodingError(const std::string& text, const std::string& path) {
  try {
    VLNInkProfileStruct::fromJSON(decodeJSON(text));
    // Reaching this line means that the text was accepted. An exception of another type is not
    // caught here and fails the calling test.
    ADD_FAILURE() << "decoded: " << text;
  } catch (const platform::DecodingError& error) {
    EXPECT_EQ(error.key(), path) << text;
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

}  // namespace

TEST(InkProfile, RoundTripIsEqualAndValidJSON) {
  const VLNInkProfileStruct stored = sampleProfile().asCodable();
  const std::string text = encodeJSON(stored.toJSON(), true);
  EXPECT_EQ(VLNInkProfileStruct::fromJSON(decodeJSON(text)), stored);

  const auto file = testsupport::temporaryHome() / "profile.json";
  platform::writeFileAtomically(file, text);
  // An independent parser reads the file, so an error shared by the encoder and the decoder would
  // still be noticed. With -e, jq exits with 0 only if its last output is neither false nor null.
  const auto jq = platform::runProcess({"/usr/bin/jq", {"-e", ".VLNInkComponents.Shadows.quad[0][1] == 100", file.string()}, {}, false, {}});
  EXPECT_EQ(jq.exitStatus, 0) << jq.standardError;
  EXPECT_EQ(jq.standardOutput, "true\n");

  const json j = stored.toJSON();
  EXPECT_EQ(j["inkTypeDict"]["C"], "notUsed");
  // Members without a value are left out of the object altogether, not written as null.
  EXPECT_FALSE(j["VLNInkComponents"]["Shadows"].contains("notes"));
  EXPECT_FALSE(j["VLNInkComponents"]["Shadows"].contains("ink"));
  EXPECT_EQ(j["VLNInkComponents"]["Shadows"]["lab"], json::parse("[[95, 0.5, -1], [40.25, 1, 2]]"));
  EXPECT_EQ(j["blendPresets"]["Even"][1], json::object());
}

TEST(InkProfile, OptionalKeysMayBeAbsentOrNull) {
  // The component map is the one key a profile needs, and it may be empty.
  const auto bare = VLNInkProfileStruct::fromJSON(decodeJSON(R"({"VLNInkComponents": {}})"));
  EXPECT_FALSE(bare.profileName);
  EXPECT_FALSE(bare.inkTypeDict);
  EXPECT_FALSE(bare.blendPresets);
  EXPECT_FALSE(bare.encodedQuad);
  // An explicit null counts as absent for the optional members. The three lists are required, but
  // they may be empty.
  const auto nulls = VLNInkComponent::fromJSON(decodeJSON(R"({"inkList": [], "quad": [], "lab": [], "ink": null, "notes": null})"));
  EXPECT_FALSE(nulls.ink);
  EXPECT_FALSE(nulls.notes);
  const auto withInk = VLNInkComponent::fromJSON(decodeJSON(R"({"ink": "K", "inkList": ["# K Curve"], "quad": [[1, 2]], "lab": [[50, 0, 0]], "notes": "n"})"));
  EXPECT_EQ(withInk.ink, "K");
  EXPECT_EQ(VLNInkComponent::fromJSON(withInk.toJSON()), withInk);
}

TEST(InkProfile, StrictDecodingNamesTheKey) {
  // The first cases each leave out one required key, and the error must name the missing key, not
  // the object around it.
  expectDecodingError(R"({"profileName": "x"})", "VLNInkComponents");
  expectDecodingError(R"({"VLNInkComponents": {"A": {"quad": [], "lab": []}}})", "VLNInkComponents.A.inkList");
  expectDecodingError(R"({"VLNInkComponents": {"A": {"inkList": [], "lab": []}}})", "VLNInkComponents.A.quad");
  expectDecodingError(R"({"VLNInkComponents": {"A": {"inkList": [], "quad": []}}})", "VLNInkComponents.A.lab");
  expectDecodingError(R"({"VLNInkComponents": {"A": {"inkList": [1], "quad": [], "lab": []}}})",
                      "VLNInkComponents.A.inkList[0]");
  // A number written as a string is not converted. The path gives the row and the position in it,
  // both counted from zero.
  expectDecodingError(R"({"VLNInkComponents": {"A": {"inkList": [], "quad": [[1, "1"]], "lab": []}}})",
                      "VLNInkComponents.A.quad[0][1]");
  expectDecodingError(R"({"VLNInkComponents": {"A": {"inkList": [], "quad": [1], "lab": []}}})",
                      "VLNInkComponents.A.quad[0]");
  // The valid profileName shows that the type of the map is what is refused.
  expectDecodingError(R"({"VLNInkComponents": [], "profileName": "x"})", "VLNInkComponents");
  expectDecodingError(R"({"VLNInkComponents": {}, "profileName": 3})", "profileName");
  // An unknown ink type and a value of the wrong type are both reported at the entry's own key.
  expectDecodingError(R"({"VLNInkComponents": {}, "inkTypeDict": {"K": "black"}})", "inkTypeDict.K");
  expectDecodingError(R"({"VLNInkComponents": {}, "inkTypeDict": {"K": 1}})", "inkTypeDict.K");
  expectDecodingError(R"({"VLNInkComponents": {}, "blendPresets": {"P": [{"componentPercentages": "all"}]}})",
                      "blendPresets.P[0].componentPercentages");
  expectDecodingError(R"({"VLNInkComponents": {}, "encodedQuad": {}})", "encodedQuad");
  // Text that cannot be parsed and a root that is not an object have no member to name, so just
  // the error type is checked.
  EXPECT_THROW(decodeJSON("{not json"), platform::DecodingError);
  EXPECT_THROW(VLNInkProfileStruct::fromJSON(json::array()), platform::DecodingError);
}

TEST(InkProfile, NotANumberFailsToEncode) {
  VLN_Profile profile = sampleProfile();
  // JSON has no notation for NaN or infinity, so encoding must fail with the path instead of
  // storing something that cannot be read back as the same number.
  profile.inkComponents[0]->curveArray->at(0)[1] = std::nan("");
  try {
    profile.asCodable().toJSON();
    FAIL();
  } catch (const shared::EncodingError& error) {
    EXPECT_EQ(error.path(), "VLNInkComponents.Shadows.quad[0][1]");
  }
  // A new sample has its own component objects, so the NaN set above is not carried over and the
  // infinity alone causes the error.
  VLN_Profile lab = sampleProfile();
  lab.encodedQuad->at(0)[0] = INFINITY;
  EXPECT_THROW(lab.asCodable().toJSON(), shared::EncodingError);
}

TEST(InkProfile, ConversionsBetweenTheForms) {
  VLN_Profile profile = sampleProfile();
  // The stored form is keyed by name, so a second "Shadows" cannot be kept beside the first. Three
  // components become two entries, and the later one, with level 300, wins.
  profile.inkComponents.push_back(component("Shadows", 300));
  const auto codable = profile.asCodable();
  ASSERT_EQ(codable.VLNInkComponents.size(), 2u);
  EXPECT_EQ(codable.VLNInkComponents.at("Shadows").quad[0][1], 300);
  EXPECT_EQ(codable.profileName, profile.profileName);
  EXPECT_EQ(codable.blendPresets, profile.presets);

  VLNInkComponent stored;
  stored.ink = "ignored";
  // A Lab entry needs at least three numbers. The one with two is dropped, which shortens the
  // list, and the fourth number of the last one is ignored.
  stored.lab = {{95, 0, 0}, {50, 1}, {10, 0, 0, 7}};
  const VLN_InkComponent fromStored("Named", stored);
  EXPECT_EQ(fromStored.name, "Named");
  EXPECT_EQ(*fromStored.labArray, (std::vector<shared::CIELab>{{95, 0, 0}, {10, 0, 0}}));

  const auto original = component("C", 5);
  // The name has to be passed separately because the stored form does not contain it.
  const VLN_InkComponent back(original->name, original->asCodable());
  EXPECT_EQ(back.inkList, original->inkList);
  EXPECT_EQ(back.curveArray, original->curveArray);
  EXPECT_EQ(back.labArray, original->labArray);
  EXPECT_FALSE(back.notes);

  const VLN_InkComponent empty("E");
  // Unset lists are stored as empty ones, since the stored form requires them.
  EXPECT_EQ(empty.asCodable(), VLNInkComponent{});
}

TEST(InkProfile, InkCountByLayout) {
  VLN_Profile p;
  EXPECT_EQ(p.inkCount(), 8);
  EXPECT_FALSE(p.profileName);
  EXPECT_EQ(p.componentCount, 0);
  EXPECT_TRUE(p.inkTypeDict.empty());
  struct Case {
    std::vector<std::string> list;
    long code;
  };
  std::vector<std::string> shuffled = p.inkListfor8Ink;
  // Exchanging two entries leaves the same inks in another order, so the list no longer equals the
  // known eight-ink layout.
  std::swap(shuffled[0], shuffled[7]);
  // The result is a code for the layout, not always the number of inks: the codes 12 and 13 both
  // belong to lists of eight, which differ in "# B Curve" and "# OR Curve". Lists that match no
  // layout, such as the shuffled and the empty one, give 8.
  const Case cases[] = {
      {p.inkListfor4Ink, 4},
      {p.inkListfor6Ink, 6},
      {p.inkListfor7Ink, 7},
      {p.inkListfor8Ink, 8},
      {p.inkListfor10Ink, 10},
      {p.inkListforPro10Ink, 11},
      {{"# MK Curve", "# C Curve", "# M Curve", "# Y Curve", "# R Curve", "# B Curve", "# PK Curve", "# GL Curve"}, 12},
      {{"# MK Curve", "# C Curve", "# M Curve", "# Y Curve", "# R Curve", "# OR Curve", "# PK Curve", "# GL Curve"}, 13},
      {shuffled, 8},
      {{}, 8},
  };
  for (const Case& c : cases) {
    // The code is worked out from the current list at each call, so one profile can serve for all
    // cases.
    p.inkList = c.list;
    EXPECT_EQ(p.inkCount(), c.code) << c.list.size();
  }
}
