/*
 * Checks how a chrome profile is read from JSON and written back, for both generations of the
 * format. Text or a fixture goes through `decode`, which reads the members, then fills missing
 * first-generation ones from the second generation's blocks: the profile name from `name`, curves
 * from `inputs`, Lab and correction values from `linearization`. The tests pin when such a fill-in
 * happens and when a decoded member stays. Round trips go through `toJSON` and the sorted writer,
 * so a filled member must survive being written next to the block it came from. The last tests
 * cover input that must be refused and numbers that cannot be written.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include "platform/core/Error.hpp"
#include "shared/formats/EncodingError.hpp"
#include "shared/formats/SortedJSONWriter.hpp"
#include "tests/shared/formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

using shared::CIELab;
using shared::SorvaneChromeProfile;
using Kind = SorvaneChromeProfile::Kind;
using formatstest::bytesOf;

namespace {

SorvaneChromeProfile decodeText(const std::string& text) { return SorvaneChromeProfile::decode(bytesOf(text)); }

// Goes through written bytes, not just the JSON value, so number formatting and UTF-8 text are
// part of what must survive.
SorvaneChromeProfile roundTrip(const SorvaneChromeProfile& profile) {
  return SorvaneChromeProfile::decode(shared::SortedJSONWriter::writeBytes(profile.toJSON()));
}

// Makes a curve of 256 values rising by `value` from 0. `rampJSON(2)` ends at 2 * 255 = 510, which
// lets a test tell by its last entry which ink a curve came from.
std::string rampJSON(double value) {
  nlohmann::json curve = nlohmann::json::array();
  for (int i = 0; i < 256; ++i) curve.push_back(value * i);
  return curve.dump();
}

}  // namespace

TEST(SorvaneChromeProfile, EmptyObjectDecodesToDefaults) {
  const auto p = decodeText("{}");
  EXPECT_EQ(p.version, 1);
  EXPECT_EQ(p.profileName, "");
  EXPECT_EQ(p.kind, Kind::correction);
  EXPECT_TRUE(p.softProofLab.empty());
  // Comparing with a default profile also covers the optional members that have no check of their
  // own here.
  EXPECT_EQ(p, SorvaneChromeProfile{}) << "everything else absent";
  // These four members are written even at their defaults; an optional member without a value
  // leaves no key behind.
  const auto written = p.toJSON();
  EXPECT_EQ(written, nlohmann::json::parse(R"({"version": 1, "profileName": "", "kind": "correction", "softProofLab": []})"));
}

TEST(SorvaneChromeProfile, FirstGenerationRoundTrips) {
  const auto p = SorvaneChromeProfile::decode(formatstest::fixture("profile-v1.sch"));
  EXPECT_EQ(p.profileName, "Warm_Tone");
  EXPECT_EQ(p.curveName, "warm.quad");
  EXPECT_EQ(p.paper, "Hahnemühle Photo Rag");
  EXPECT_EQ(p.kind, Kind::quad);
  EXPECT_EQ(p.quadCurves, (std::vector<std::vector<double>>{{0, 100.5, 65535}, {0, 0, 0}}));
  EXPECT_EQ(p.inkList, (std::vector<std::string>{"# K Curve", "# LK Curve"}));
  EXPECT_EQ(p.correctionCurveType, "positive");
  EXPECT_EQ(p.softProofLab, (std::vector<CIELab>{{96, 0.5, 2}, {12, 0, -1}}));
  EXPECT_EQ(p.measuredLab, (std::vector<CIELab>{{95, 0.25, 1.5}}));
  // Reading a first-generation file must not invent second-generation blocks: the fill-in runs one
  // way only.
  EXPECT_FALSE(p.format || p.name || p.mode || p.device || p.print || p.inputs || p.channels || p.linearization);
  EXPECT_EQ(roundTrip(p), p);
}

TEST(SorvaneChromeProfile, SecondGenerationRoundTripsAndFillsFromItsBlocks) {
  const auto p = SorvaneChromeProfile::decode(formatstest::fixture("profile-v2-gray.sch"));
  EXPECT_EQ(p.version, 2);
  EXPECT_EQ(p.profileName, "Selenium_Gray") << "taken from name";
  EXPECT_EQ(p.kind, Kind::quad) << "inputs present";
  // Stops the test here if a block is missing, because the lines below dereference these
  // optionals.
  ASSERT_TRUE(p.device && p.print && p.channels && p.linearization);
  EXPECT_EQ(p.device->channels, 8);
  EXPECT_EQ(p.print->passes, 4);
  EXPECT_EQ(p.channels->at("LK").density, 0.5);
  EXPECT_EQ(p.softProofLab, (std::vector<CIELab>{{95, 0, 0}}));
  EXPECT_EQ(p.correctionCurve, (std::vector<double>{0, 40, 100}));
  EXPECT_EQ(p.correctionCurveType, "negative");
  EXPECT_EQ(p.measuredLab, (std::vector<CIELab>{{90, 0, 0}}));
  EXPECT_FALSE(p.quadCurves) << "curves of two values have no QuadToneRIP layout";
  EXPECT_FALSE(p.inkList);
  // The written JSON now holds both the blocks and the members filled from them. Decoding it must
  // give the same profile, so filling in twice changes nothing.
  EXPECT_EQ(roundTrip(p), p);
  const std::string text = shared::SortedJSONWriter::write(p.toJSON());
  EXPECT_EQ(formatstest::throughJQ(text), text);
  EXPECT_EQ(text.find("unknownMember"), std::string::npos);
}

TEST(SorvaneChromeProfile, KindFollowsTheCurvesWhenMissing) {
  struct Case {
    const char* json;
    Kind kind;
  };
  // A null `kind` counts as missing. Without a `kind`, the mere presence of `quadCurves` or
  // `inputs` makes the profile a quad, even when `inputs` is empty. A stated `kind` needs no
  // curves to back it.
  for (const Case& c : {Case{R"({"quadCurves": [[0, 1]]})", Kind::quad}, Case{R"({"inputs": {}})", Kind::quad},
                        Case{R"({"kind": null})", Kind::correction},
                        Case{R"({"kind": "correction", "quadCurves": []})", Kind::correction},
                        Case{R"({"kind": "quad"})", Kind::quad}}) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(decodeText(c.json).kind, c.kind);
  }
  const auto emptyInputs = decodeText(R"({"inputs": {}})");
  EXPECT_FALSE(emptyInputs.quadCurves) << "no fill-in from empty inputs";
  // Raw texts match by exact case, which is why a profile with the kind "Quad" fails to decode
  // further down instead of falling back to the curves.
  EXPECT_EQ(SorvaneChromeProfile::kindFromRawText("Quad"), std::nullopt);
  EXPECT_EQ(SorvaneChromeProfile::rawText(Kind::correction), "correction");
}

TEST(SorvaneChromeProfile, GrayInputFillsTheFirstGenerationCurves) {
  // K rises by 1 and LK by 2, so the two curves stay distinguishable after they are put into
  // channel order.
  const std::string gray = R"({"inputs": {"Gray": {"K": )" + rampJSON(1) + R"(, "LK": )" + rampJSON(2) + "}}}";
  struct Case {
    std::string json;
    bool filled;
  };
  // The closing brace is cut off so that a `mode` can be appended. The curves are filled when the
  // mode is missing or exactly "grayscale"; another mode, or another case of the same word, leaves
  // them out but the kind is still quad.
  const std::vector<Case> cases{
      {gray, true},
      {gray.substr(0, gray.size() - 1) + R"(, "mode": "grayscale"})", true},
      {gray.substr(0, gray.size() - 1) + R"(, "mode": "cmyk"})", false},
      {gray.substr(0, gray.size() - 1) + R"(, "mode": "Grayscale"})", false},
  };
  for (const Case& c : cases) {
    // The ramps make the JSON very long; its last 30 characters are enough to show the mode.
    SCOPED_TRACE(c.json.substr(c.json.size() - 30));
    const auto p = decodeText(c.json);
    EXPECT_EQ(p.kind, Kind::quad);
    EXPECT_EQ(p.quadCurves.has_value(), c.filled);
    // Without a fill-in there are no curves to dereference below.
    if (!c.filled) continue;
    // Two inks in the input give seven curves: LK stands last in the seven-channel order, and
    // every channel before it needs an entry for the positions to fit the ink list.
    EXPECT_EQ(p.inkList, (std::vector<std::string>{"# K Curve", "# C Curve", "# M Curve", "# Y Curve", "# LC Curve",
                                                   "# LM Curve", "# LK Curve"}));
    ASSERT_EQ(p.quadCurves->size(), 7u);
    // Position 6 is LK, with 2 * 255 = 510 at its end. Position 1 is C, which the input does not
    // name, so it gets 256 zeros.
    EXPECT_EQ((*p.quadCurves)[6][255], 510);
    EXPECT_EQ((*p.quadCurves)[1], std::vector<double>(256, 0.0));
  }

  // An empty Gray block still fills in, unlike an empty `inputs`: it yields the four basic
  // channels with zero curves, and the decoded `inkList` gives way so that names and curves match
  // in number.
  const auto empty = decodeText(R"({"inputs": {"Gray": {}}, "inkList": ["kept?"]})");
  EXPECT_EQ(empty.inkList, (std::vector<std::string>{"# K Curve", "# C Curve", "# M Curve", "# Y Curve"}));
  EXPECT_EQ(empty.quadCurves, std::vector<std::vector<double>>(4, std::vector<double>(256, 0.0)));

  // No channel order holds OR and B together: the decoded inkList stays.
  const auto uncovered =
      decodeText(R"({"inputs": {"Gray": {"OR": )" + rampJSON(1) + R"(, "B": )" + rampJSON(1) + R"(}}, "inkList": ["x"]})");
  EXPECT_EQ(uncovered.inkList, std::vector<std::string>{"x"});
  EXPECT_FALSE(uncovered.quadCurves);
}

TEST(SorvaneChromeProfile, NamesAndLinearizationFallbacks) {
  EXPECT_EQ(decodeText(R"({"name": "X"})").profileName, "X");
  EXPECT_EQ(decodeText(R"({"name": "X", "profileName": ""})").profileName, "") << "a present member wins";
  EXPECT_TRUE(decodeText(R"({"linearization": {}})").softProofLab.empty());
  // A member that is present wins over the linearization block even when it is an empty list. The
  // target entry is therefore not copied, and the correction stays 1, not 2.
  const auto own = decodeText(R"({"softProofLab": [], "correctionCurve": [1],
      "linearization": {"target": [{"L": 1, "a": 2, "b": 3}], "correction": [2]}})");
  EXPECT_TRUE(own.softProofLab.empty());
  EXPECT_EQ(own.correctionCurve, std::vector<double>{1});
}

TEST(SorvaneChromeProfile, DecodingFailures) {
  // Covers wrong types, missing required members (a channel's `ink`, each of a Lab value's three
  // numbers), an unknown kind, a fractional version, a root that is no object and text that is no
  // JSON. They all must surface as the same error type, so a caller needs one handler.
  for (const char* json :
       {R"({"kind": "Quad"})", R"({"channels": {"K": {"density": 0.5}}})", R"({"channels": {"K": {"ink": null}}})",
        R"({"version": "2"})", R"({"version": 1.5})", R"({"quadCurves": [[0, "1"]]})", R"({"inputs": {"Gray": []}})",
        R"({"device": {"channels": true}})", R"({"print": {"passes": "4"}})", R"({"softProofLab": [{"L": 1, "a": 2}]})",
        R"({"linearization": {"target": [{"L": 1, "b": 2}]}})", R"({"device": []})", R"({"inkList": "K"})", "[]",
        "not json"}) {
    SCOPED_TRACE(json);
    EXPECT_THROW(decodeText(json), platform::DecodingError);
  }
}

TEST(SorvaneChromeProfile, EncodingLeavesAbsentMembersOutAndRefusesNonFiniteNumbers) {
  SorvaneChromeProfile p;
  // A device that is set but holds nothing is written as an empty object, which keeps it apart
  // from a device that is absent.
  p.device = shared::SCHDevice{};
  p.channels = SorvaneChromeProfile::Channels{{"K", shared::SCHChannel{"black", std::nullopt}}};
  const auto json = p.toJSON();
  EXPECT_EQ(json["device"], nlohmann::json::object());
  EXPECT_EQ(json["channels"]["K"], nlohmann::json::parse(R"({"ink": "black"})"));
  // Six keys: the four that are written even at their defaults, plus `device` and `channels`.
  EXPECT_EQ(json.size(), 6u);

  // JSON has no NaN, and nlohmann would dump it as null, so `toJSON` must throw instead. Each
  // lambda plants a NaN in a different nested member to show that the check reaches all four.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (auto change : std::vector<std::function<void(SorvaneChromeProfile&)>>{
           [&](auto& q) { q.quadCurves = std::vector<std::vector<double>>{{0, nan}}; },
           [&](auto& q) { q.inputs = SorvaneChromeProfile::Inputs{{"Gray", {{"K", {nan}}}}}; },
           [&](auto& q) { q.channels = SorvaneChromeProfile::Channels{{"K", {"black", nan}}}; },
           [&](auto& q) { q.linearization = shared::SCHLinearization{}; q.linearization->target = std::vector<CIELab>{{nan, 0, 0}}; },
       }) {
    // A fresh profile for each change, so that the exception can come only from the member just
    // altered.
    SorvaneChromeProfile q;
    change(q);
    EXPECT_THROW(q.toJSON(), shared::EncodingError);
  }
}
