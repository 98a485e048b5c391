/*
 * Builds profiles from curve lists, ready-made inputs or per-ink components, and checks which
 * fields the builders fill, leave unset or refuse to build. The grayscale builder returns a
 * profile directly, while the two cmyk forms return an optional that is empty when a required role
 * or channel description is absent. The helpers supply fresh arguments for each case, with a fixed
 * creation time so that the timestamp can be compared as text. The last test changes a built
 * profile in place through its setters.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include "shared/formats/SortedJSONWriter.hpp"

#include <gtest/gtest.h>

using P = shared::SorvaneChromeProfile;
using Texts = std::vector<std::string>;
using shared::CIELab;

namespace {

// The 999 milliseconds show that the timestamp is cut to whole seconds: the expected text ends in
// 00:00:00Z, where rounding would give 00:00:01Z.
const auto fixedTime = std::chrono::system_clock::time_point(std::chrono::seconds(1767225600) + std::chrono::milliseconds(999));

P::GrayscaleV2Arguments grayArguments() {
  P::GrayscaleV2Arguments a;
  a.name = "  Warm Tone.quad ";
  // Curves and markers pair up by position. The second curve is all zeros, so C stays in the curve
  // lists but gets no slot in the Gray input.
  a.quad = {{0, 10}, {0, 0}, {0, 5}};
  a.inkMarkers = {"# K Curve", "# C Curve", "# LK Curve"};
  a.softProofLab = {CIELab(95, 0, 0), CIELab(10, 0, 0)};
  a.createdAt = fixedTime;
  return a;
}

P::CMYKV2Arguments cmykArguments(const char* name) {
  P::CMYKV2Arguments a;
  a.name = name;
  a.createdAt = fixedTime;
  return a;
}

// Yellow is present but holds no slots. That is enough for the builder, whereas erasing the key
// makes it refuse.
const P::Inputs cmykInputs{
    {"Black", {{"K", {0, 1}}}}, {"Cyan", {{"C", {0, 1}}}}, {"Magenta", {{"M", {0, 1}}}}, {"Yellow", {}}};
const P::Channels cmykChannels{{"K", {"black", 1.0}}, {"C", {"cyan", {}}}, {"M", {"magenta", {}}}};

shared::SCHComponentCurves component(const char* role, Texts markers, std::vector<P::Curve> curves) {
  return shared::SCHComponentCurves{role, std::move(markers), std::move(curves)};
}

}  // namespace

TEST(SorvaneChromeProfileBuilders, GrayscaleV2) {
  const P p = P::grayscaleV2(grayArguments());
  EXPECT_EQ(p.version, 2);
  // The outer blanks and the .quad ending go first, then the inner space becomes an underscore.
  EXPECT_EQ(p.profileName, "Warm_Tone");
  EXPECT_EQ(p.name, "Warm_Tone");
  EXPECT_EQ(p.createdISO8601, "2026-01-01T00:00:00Z");
  EXPECT_EQ(p.kind, P::Kind::quad);
  EXPECT_EQ(p.format, "SorvaneChromeProfile");
  EXPECT_EQ(p.mode, "grayscale");
  EXPECT_EQ(p.generator, "Velinor-Pro");
  EXPECT_EQ(p.inputs, (P::Inputs{{"Gray", {{"K", {0, 10}}, {"LK", {0, 5}}}}}));
  EXPECT_EQ(p.quadCurves->size(), 3u) << "every channel stays in the curve lists";
  EXPECT_EQ(p.inkList->size(), 3u);
  EXPECT_FALSE(p.device);
  EXPECT_FALSE(p.print);
  EXPECT_FALSE(p.linearization);
  EXPECT_FALSE(p.curveName || p.printer || p.paper || p.channels);
  // Writing the profile as JSON and decoding it again must keep the inputs unchanged.
  EXPECT_EQ(P::decode(shared::SortedJSONWriter::writeBytes(p.toJSON())).inputs, p.inputs);

  auto a = grayArguments();
  a.inkMarkers.push_back("# LLK Curve");
  a.quad = {{0, 0}, {0, 0}, {0, 0}};
  // Four markers now face three curves, and no curve has a value above zero. The Gray role still
  // exists, only with no slots in it.
  EXPECT_EQ(P::grayscaleV2(a).inputs, (P::Inputs{{"Gray", {}}})) << "nothing fires; more markers than curves";

  a = grayArguments();
  a.measuredLab = std::vector<CIELab>{CIELab(90, 0, 0)};
  a.inks = Texts{"K", "LK"};
  a.resolution = "1440";
  // Each optional argument opens its own record: measuredLab the linearization, inks the device
  // and resolution the print record. In the first profile these arguments were unset and so were
  // the records.
  const P measured = P::grayscaleV2(a);
  ASSERT_TRUE(measured.linearization && measured.device && measured.print);
  EXPECT_FALSE(measured.linearization->correction);
  // The soft-proof values become the target of the linearization; the correction stays unset.
  EXPECT_EQ(measured.linearization->target, a.softProofLab);
  EXPECT_EQ(*measured.device, (shared::SCHDevice{std::nullopt, std::nullopt, Texts{"K", "LK"}}));
  EXPECT_EQ(measured.print->resolution, "1440");
  EXPECT_FALSE(measured.print->passes);
}

TEST(SorvaneChromeProfileBuilders, CMYKV2WithInputs) {
  const auto p = P::cmykV2(cmykInputs, cmykChannels, cmykArguments("Color"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->mode, "cmyk");
  EXPECT_FALSE(p->quadCurves || p->inkList || p->correctionCurve || p->measuredLab || p->linearization);
  EXPECT_EQ(p->sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt), Texts{});

  struct Case {
    const char* what;
    std::function<void(P::Inputs&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"no Yellow", [](auto& inputs) { inputs.erase("Yellow"); }},
           {"slot without channel", [](auto& inputs) { inputs["Black"]["LK"] = {0, 1}; }},
           {"extra role with unknown slot", [](auto& inputs) { inputs["Gloss"]["GL"] = {0, 1}; }},
       }) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy, so one change cannot leak into the next case. Indexing with
    // a new key, as the LK and Gloss cases do, creates the entry.
    auto inputs = cmykInputs;
    c.change(inputs);
    EXPECT_FALSE(P::cmykV2(inputs, cmykChannels, cmykArguments("Color")));
  }
}

TEST(SorvaneChromeProfileBuilders, CMYKV2WithComponents) {
  const auto a = cmykArguments("Split");
  // Markers pair with curves by position inside each component. "Not Used" is dropped even though
  // its curve {0, 9} has values, the LK curve {0, 4} listed under cyan does not reach the Cyan
  // input, and the second cyan component adds nothing.
  std::vector<shared::SCHComponentCurves> components{
      component("black", {"# K Curve", "# LK Curve", "Not Used"}, {{0, 1}, {0, 2}, {0, 9}}),
      component("cyan", {"# C Curve", "# LK Curve", "# LC Curve"}, {{0, 3}, {0, 4}, {0, 5}}),
      component("magenta", {"# M Curve", "# LC Curve"}, {{0, 6}, {0, 7}}),
      component("yellow", {"# Y Curve", "Not Used"}, {{0, 8}, {0, 0}}),
      component("cyan", {"# DY Curve"}, {{0, 1}})};
  const auto p = P::cmykV2(components, a);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->inputs, (P::Inputs{{"Black", {{"K", {0, 1}}, {"LK", {0, 2}}}},
                                  {"Cyan", {{"C", {0, 3}}, {"LC", {0, 5}}}},
                                  {"Magenta", {{"M", {0, 6}}, {"LC", {0, 7}}}},
                                  {"Yellow", {{"Y", {0, 8}}}}}));
  // LC feeds both Cyan and Magenta with different curves, but the channel map has one entry for
  // each slot, and it names cyan, the earlier component. Black slots carry a density, here 1.0 for
  // K and 0.5 for LK; the color slots have none.
  EXPECT_EQ(p->channels, (P::Channels{{"K", {"black", 1.0}},
                                      {"LK", {"black", 0.5}},
                                      {"C", {"cyan", std::nullopt}},
                                      {"LC", {"cyan", std::nullopt}},
                                      {"M", {"magenta", std::nullopt}},
                                      {"Y", {"yellow", std::nullopt}}}));

  components.erase(components.begin() + 2);  // magenta
  EXPECT_FALSE(P::cmykV2(components, a));
  EXPECT_FALSE(P::cmykV2(std::vector<shared::SCHComponentCurves>{}, a));
}

TEST(SorvaneChromeProfileBuilders, Edits) {
  P p = P::grayscaleV2(grayArguments());
  p.setPrintResolution("2880");
  EXPECT_EQ(p.print->resolution, "2880");
  p.setPrintResolution(std::nullopt);
  EXPECT_FALSE(p.print) << "a print record holding only a resolution goes";
  p.setPrintResolution(std::nullopt);
  EXPECT_FALSE(p.print);
  // With passes set, clearing the resolution must keep the record, because it still holds
  // something.
  p.print = shared::SCHPrint{};
  p.print->resolution = "720";
  p.print->passes = 2;
  p.setPrintResolution(std::nullopt);
  ASSERT_TRUE(p.print);
  EXPECT_EQ(p.print->passes, 2);
  EXPECT_FALSE(p.print->resolution);

  p.setDevice("escp2", 8, std::nullopt);
  EXPECT_EQ(*p.device, (shared::SCHDevice{"escp2", 8, std::nullopt}));
  p.setDevice(std::nullopt, std::nullopt, Texts{"K"});
  EXPECT_EQ(*p.device, (shared::SCHDevice{std::nullopt, std::nullopt, Texts{"K"}})) << "replaced, not merged";
  p.setDevice(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(p.device);

  // Renaming cleans the text as the builder does and sets both name fields: the .sch ending goes,
  // and the slash and the space become underscores.
  p.rename("Cool/Blue 2.sch");
  EXPECT_EQ(p.name, "Cool_Blue_2");
  EXPECT_EQ(p.profileName, "Cool_Blue_2");
}
