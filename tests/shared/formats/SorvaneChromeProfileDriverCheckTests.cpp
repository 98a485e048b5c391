/*
 * Checks the list of problems that sorvaneRIPProblems returns for a profile, given the printer's
 * ink codes, a driver name and a channel count, any of which may be absent. An empty list means
 * that the profile is acceptable; otherwise the tests compare the exact messages and their order.
 * The profile builders here start from valid grayscale and cmyk profiles, and each test breaks a
 * few fields. The inputs come from the stored block or, for a quad profile without one, from its
 * curve lists.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <gtest/gtest.h>

#include <limits>

using P = shared::SorvaneChromeProfile;
using Texts = std::vector<std::string>;

namespace {

// Leaves mode unset; such a profile is checked as grayscale.
P grayProfile(P::SlotCurves gray) {
  P p;
  p.kind = P::Kind::quad;
  p.inputs = P::Inputs{{"Gray", std::move(gray)}};
  return p;
}

// Color channels have no density, which is valid; a density is range-checked when one is present.
P cmykProfile() {
  P p;
  p.kind = P::Kind::quad;
  p.mode = "cmyk";
  p.inputs = P::Inputs{{"Black", {{"K", {0, 1}}}}, {"Cyan", {{"C", {0, 1}}}}, {"Magenta", {{"M", {0, 1}}}},
                       {"Yellow", {{"Y", {0, 1}}}}};
  p.channels = P::Channels{{"K", {"black", 1.0}}, {"C", {"cyan", {}}}, {"M", {"magenta", {}}}, {"Y", {"yellow", {}}}};
  return p;
}

const Texts cmykHead{"K", "C", "M", "Y"};

}  // namespace

TEST(SorvaneChromeProfileDriverCheck, AcceptableProfilesHaveNoProblems) {
  EXPECT_EQ(grayProfile({{"K", {0, 1}}}).sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt), Texts{});
  EXPECT_EQ(cmykProfile().sorvaneRIPProblems(cmykHead, "escp2-p800", 4), Texts{});
}

TEST(SorvaneChromeProfileDriverCheck, ModeNameDriverAndDevice) {
  // The name is invalid too and Gray is empty, yet one message comes back: an unsupported mode
  // ends the check before the later rules run.
  P rgb = grayProfile({});
  rgb.mode = "rgb";
  rgb.name = "3ink";
  EXPECT_EQ(rgb.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"mode \"rgb\" is not supported (grayscale or cmyk)"});

  P named = grayProfile({{"K", {0, 1}}});
  named.name = "3ink";
  EXPECT_EQ(named.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"name \"3ink\" is not valid (letter first, then letters, digits, - or _, max 40)"});
  // Only name is held to the naming rule. The same text in profileName raises no problem.
  named.name.reset();
  named.profileName = "3ink";
  EXPECT_EQ(named.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt), Texts{});

  P device = grayProfile({{"K", {0, 1}}});
  // Breaks three rules at once: the driver differs, 10 channels do not match 8, and OR is not
  // among the head's codes. The "(8 channels)" in the message comes from the count argument, not
  // from the four codes in cmykHead.
  device.device = shared::SCHDevice{"escp2-p900", 10, Texts{"K", "C", "M", "Y", "OR"}};
  EXPECT_EQ(device.sorvaneRIPProblems(cmykHead, "escp2-p800", 8),
            (Texts{"made for escp2-p900, this queue is escp2-p800", "no 10-channel head for escp2-p800",
                   "device.inks names \"OR\", which escp2-p800 (8 channels) does not have"}));
  // Without a driver argument the device's driver is the target.
  EXPECT_EQ(device.sorvaneRIPProblems(cmykHead, std::nullopt, std::nullopt),
            Texts{"device.inks names \"OR\", which escp2-p900 (? channels) does not have"});
  device.device = shared::SCHDevice{std::nullopt, std::nullopt, Texts{"K", "C", "M", "Y", "OR"}};
  EXPECT_EQ(device.sorvaneRIPProblems(cmykHead, "escp2-p800", std::nullopt),
            Texts{"device.inks names \"OR\", which escp2-p800 (? channels) does not have"});
  // No device record: neither the channel-count nor the inks rule runs.
  EXPECT_EQ(grayProfile({{"K", {0, 1}}}).sorvaneRIPProblems(cmykHead, "escp2-p800", 8), Texts{});
}

TEST(SorvaneChromeProfileDriverCheck, InputsAsTheDriverReadsThem) {
  P correction;
  correction.name = "bad name";
  // The role "nothing" would be a problem of its own, but missing inputs end the check before the
  // channels are looked at. The name is checked earlier and is still reported.
  correction.channels = P::Channels{{"K", {"nothing", {}}}};
  EXPECT_EQ(correction.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            (Texts{"name \"bad name\" is not valid (letter first, then letters, digits, - or _, max 40)",
                   "inputs is missing or empty"}));

  P quad;
  quad.kind = P::Kind::quad;
  quad.quadCurves = std::vector<P::Curve>{{0, 5}, {0, 0}, {0, 3}, {1, 2}};
  quad.inkList = Texts{"# K Curve", "# C Curve", "# M Curve", "# Y Curve"};
  // With no stored inputs, the Gray block is derived from the lists by position. The second curve
  // is all zeros, so C is left out and K, M and Y remain.
  EXPECT_EQ(quad.sorvaneRIPInputs(),
            (P::Inputs{{"Gray", {{"K", {0, 5}}, {"M", {0, 3}}, {"Y", {1, 2}}}}}));
  // The derived inputs go through the same ink check as stored ones: Y has a curve but is not in
  // the given head.
  EXPECT_EQ(quad.sorvaneRIPProblems(Texts{"K", "M"}, std::nullopt, std::nullopt),
            Texts{"input Gray: ink \"Y\" is not on the printer (K,M)"});
  quad.inkList->pop_back();
  EXPECT_FALSE(quad.sorvaneRIPInputs()) << "lists of different lengths";
  quad.kind = P::Kind::correction;
  quad.inputs = P::Inputs{};
  EXPECT_EQ(quad.sorvaneRIPInputs(), P::Inputs{}) << "a stored block is returned whatever the kind";
}

TEST(SorvaneChromeProfileDriverCheck, InputRules) {
  P extra = grayProfile({{"K", {0, 1}}});
  extra.inputs->emplace("Black", P::SlotCurves{{"K", {0, 1}}});
  EXPECT_EQ(extra.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"input \"Black\" does not belong to a grayscale profile"});
  // Without Gray the message stays the same; the foreign role is reported and the absent Gray gets
  // no message of its own.
  extra.inputs->erase("Gray");
  EXPECT_EQ(extra.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"input \"Black\" does not belong to a grayscale profile"});

  P noYellow = cmykProfile();
  // The channels block still describes Y, and a description without an input is not a problem
  // here.
  noYellow.inputs->erase("Yellow");
  EXPECT_EQ(noYellow.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"a cmyk profile needs the Yellow input"});

  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Slots are visited in key order, so "Black" claims K first and the literal "K" becomes the
  // duplicate. The MK curve has bad values at 3 and 7, and only the first is reported.
  const P slots = grayProfile({{"Black", {0, 1}}, {"K", {0, 1}}, {"LK", {}}, {"LLK", {nan}}, {"MK", {0, 1, 2, inf, 4, 5, 6, nan}}});
  // One slot can raise several messages: LLK is not on the printer, is too short with its single
  // value, and that value is not a number.
  EXPECT_EQ(slots.sorvaneRIPProblems(cmykHead, std::nullopt, std::nullopt),
            (Texts{"input Gray: ink \"K\" given twice", "input Gray: ink \"LK\" is not on the printer (K,C,M,Y)",
                   "inputs.Gray.LK: needs an array of at least 2 numbers",
                   "input Gray: ink \"LLK\" is not on the printer (K,C,M,Y)",
                   "inputs.Gray.LLK: needs an array of at least 2 numbers", "inputs.Gray.LLK: value 0 is not a number",
                   "input Gray: ink \"MK\" is not on the printer (K,C,M,Y)", "inputs.Gray.MK: value 3 is not a number"}));
}

TEST(SorvaneChromeProfileDriverCheck, ChannelRules) {
  P p = grayProfile({{"K", {0, 1}}});
  // "Black" and "K" name one slot, so the second is a duplicate. Densities 0.0 and 1.0 are both
  // accepted, as the limits belong to the range, while 1.01, -0.1 and NaN fall outside it. Role
  // names are case-sensitive: "Black" is refused where "black" passes. Slots are checked even if
  // no input uses them.
  p.channels = P::Channels{{"Black", {"black", 1.0}}, {"K", {"black", 0.0}}, {"LK", {"Black", 1.01}},
                           {"LLK", {"black", -0.1}}, {"OR", {"orange", std::numeric_limits<double>::quiet_NaN()}}};
  EXPECT_EQ(p.sorvaneRIPProblems(cmykHead, "escp2-p400", std::nullopt),
            (Texts{"channels: slot K given twice", "channels: \"LK\" is not a slot of escp2-p400 (K,C,M,Y)",
                   "channels.LK: ink role \"Black\" is not one of black, cyan, magenta, yellow, red, blue, orange, "
                   "green, violet, gloss",
                   "channels.LK: density must be between 0 and 1",
                   "channels: \"LLK\" is not a slot of escp2-p400 (K,C,M,Y)",
                   "channels.LLK: density must be between 0 and 1",
                   "channels: \"OR\" is not a slot of escp2-p400 (K,C,M,Y)",
                   "channels.OR: density must be between 0 and 1"}));

  P cmyk = cmykProfile();
  (*cmyk.inputs)["Black"]["LK"] = {0, 1};
  EXPECT_EQ(cmyk.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt),
            Texts{"input Black uses slot LK, which the channels block does not describe"});
  // Removing the whole block gives one message about the block. The undescribed LK slot, still
  // present in the inputs, is no longer reported separately.
  cmyk.channels.reset();
  const auto problems = cmyk.sorvaneRIPProblems(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(problems, Texts{"a cmyk profile needs a channels block naming the black and color slots"});
}

TEST(SorvaneChromeProfileDriverCheck, BlackDensity) {
  struct Case {
    const char* slot;
    std::optional<double> density;
  };
  // Despite the name, the lookup also answers for light and extra colors such as LC and OR. Codes
  // are case-sensitive, so "k" has no density, and neither has the full color C.
  for (const Case& c : {Case{"PK", 1.0}, Case{"MK", 1.0}, Case{"LK", 0.5}, Case{"LLK", 0.25}, Case{"LC", 0.16},
                        Case{"LM", 0.08}, Case{"OR", 0.3}, Case{"GR", 0.15}, Case{"k", std::nullopt},
                        Case{"C", std::nullopt}}) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(P::blackDensity(c.slot), c.density);
  }
}
