/*
 * Checks how a profile becomes QuadToneRIP text. A layout picks the first known channel list that
 * covers the requested inks and fills the unused channels with zero curves. The text then has a
 * header naming the channels, a description line and, for each channel, a marker followed by 256
 * values. Curve lists of equal length are used as they are; otherwise the Gray input goes through
 * the layout.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <gtest/gtest.h>

using P = shared::SorvaneChromeProfile;
using Texts = std::vector<std::string>;

namespace {

// The default of 256 is the curve length that the layout and the text require.
P::Curve constant(double value, std::size_t count = 256) { return P::Curve(count, value); }

// Expects each marker to yield an abbreviation, as the result is dereferenced directly.
Texts codesOf(const P::QuadToneRIPLayout& layout) {
  Texts codes;
  for (const auto& marker : layout.markers) codes.push_back(*P::inkAbbreviation(marker));
  return codes;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    result.push_back(text.substr(start, end - start));
  // After the loop, start lies just past the last line feed. It equals the size only if no
  // unterminated text follows.
  EXPECT_EQ(start, text.size()) << "the text ends with a line feed";
  return result;
}

}  // namespace

TEST(SorvaneChromeProfileQuadToneRIP, LayoutTakesTheFirstCoveringChannelOrder) {
  const auto& lists = P::quadToneRIPChannelLists();
  struct Case {
    Texts slots;
    P::HeadCodes head;
    std::optional<std::size_t> list;
  };
  // The last member is the index of the expected list. No slots at all take list 0. "Black" on the
  // eight-ink head means PK and so needs list 6, while OR and B each may have a list but share
  // none, which leaves no layout.
  const std::vector<Case> cases{
      {{"K", "C", "M", "Y"}, std::nullopt, 0},
      {{}, std::nullopt, 0},
      {{"K", "LK"}, std::nullopt, 2},
      {{"Black", "LightBlack"}, std::nullopt, 2},
      {{"K", "OR"}, std::nullopt, 4},
      {{"K", "V"}, std::nullopt, 5},
      {{"MK", "GL"}, std::nullopt, 6},
      {{"MK", "OR"}, std::nullopt, 7},
      {{"Black"}, Texts{"MK", "C", "M", "Y", "R", "B", "PK", "GL"}, 6},
      {{"OR", "B"}, std::nullopt, std::nullopt},
      {{"Foo"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.slots));
    P::SlotCurves gray;
    // The value 7 marks channels that were asked for, so they stand out from the zero curves used
    // as filling.
    for (const auto& slot : c.slots) gray[slot] = constant(7);
    const auto layout = P::quadToneRIPLayout(gray, c.head);
    ASSERT_EQ(layout.has_value(), c.list.has_value());
    if (!layout) continue;
    EXPECT_EQ(codesOf(*layout), lists[*c.list]);
    ASSERT_EQ(layout->curves.size(), lists[*c.list].size());
    for (std::size_t i = 0; i < lists[*c.list].size(); ++i) {
      const std::string& code = lists[*c.list][i];
      // Compares by ink code, because a slot may be given by name: "LightBlack" has to fill the LK
      // channel.
      const bool given = std::any_of(c.slots.begin(), c.slots.end(),
                                     [&](const std::string& s) { return P::inkCode(s, c.head) == code; });
      EXPECT_EQ(layout->curves[i], constant(given ? 7 : 0)) << code;
    }
  }
}

TEST(SorvaneChromeProfileQuadToneRIP, LayoutRefusesCurvesOfTheWrongLengthAndKeepsAliasesDeterministic) {
  EXPECT_FALSE(P::quadToneRIPLayout({{"K", constant(1, 255)}}, std::nullopt));
  // Both keys name K; the walk in key order keeps "Black" every time.
  const auto layout = P::quadToneRIPLayout({{"K", constant(2)}, {"Black", constant(1)}}, std::nullopt);
  ASSERT_TRUE(layout);
  EXPECT_EQ(codesOf(*layout), (Texts{"K", "C", "M", "Y"}));
  EXPECT_EQ(layout->curves[0], constant(1));
}

TEST(SorvaneChromeProfileQuadToneRIP, TextOfCurveLists) {
  P p;
  p.profileName = "Warm_Tone";
  p.quadCurves = std::vector<P::Curve>{constant(0), constant(1), constant(2)};
  // The bare "#" has no abbreviation. It leaves an empty entry after the last comma in the header
  // and a marker line with nothing between the blanks.
  p.inkList = Texts{"# K Curve", "Gloss", "#"};
  P::Curve values = constant(0);
  // Values are limited to 0 through 65535 and rounded, with halves going to the even neighbor: -3
  // gives 0, 0.5 gives 0, 1.5 gives 2, and 70000 gives 65535.
  const std::vector<double> samples{0, -3, 0.5, 1.5, 2.49, 65535.4, 70000};
  std::copy(samples.begin(), samples.end(), values.begin());
  (*p.quadCurves)[0] = values;

  const auto text = p.quadToneRIPText();
  ASSERT_TRUE(text);
  const auto all = lines(*text);
  // Two header lines, then three blocks of one marker and 256 values, so block n starts at index 2
  // + n * 257.
  ASSERT_EQ(all.size(), 2u + 3 * 257);
  EXPECT_EQ(all[0], "## QuadToneRIP K,Gloss,");
  EXPECT_EQ(all[1], "# SorvaneChrome Profile Warm_Tone");
  EXPECT_EQ(all[2], "# K Curve");
  EXPECT_EQ(Texts(all.begin() + 3, all.begin() + 10), (Texts{"0", "0", "1", "2", "2", "65535", "65535"}));
  EXPECT_EQ(all[2 + 257], "# Gloss Curve");
  EXPECT_EQ(all[2 + 2 * 257], "#  Curve");

  // When set, name takes precedence over profileName.
  p.name = "Named";
  EXPECT_EQ(lines(*p.quadToneRIPText())[1], "# SorvaneChrome Profile Named");
  // Notes take the place of the profile line, one comment line for each line of text. The final
  // line feed opens an empty last line, which appears as "# ".
  p.notes = "line one\nline two\n";
  const auto noted = lines(*p.quadToneRIPText());
  EXPECT_EQ(Texts(noted.begin() + 1, noted.begin() + 4), (Texts{"# line one", "# line two", "# "}));

  (*p.quadCurves)[1].push_back(3);
  EXPECT_FALSE(p.quadToneRIPText()) << "a curve of 257 values";
  (*p.quadCurves)[1].pop_back();
  (*p.quadCurves)[1][9] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(p.quadToneRIPText()) << "a value that is not a number has no text";
}

TEST(SorvaneChromeProfileQuadToneRIP, TextOfTheGrayInput) {
  P p;
  p.profileName = "G";
  p.inputs = P::Inputs{{"Gray", {{"K", constant(100)}, {"LK", constant(50)}}}};
  // Curve lists of different lengths are passed over for the Gray input.
  p.quadCurves = std::vector<P::Curve>{constant(1)};
  p.inkList = Texts{};
  const auto all = lines(*p.quadToneRIPText());
  // K and LK together need the seven-channel list. LK is its last entry, so its marker is at 2 + 6
  // * 257 and its first value is on the next line.
  EXPECT_EQ(all[0], "## QuadToneRIP K,C,M,Y,LC,LM,LK");
  EXPECT_EQ(all.size(), 2u + 7 * 257);
  EXPECT_EQ(all[2 + 6 * 257], "# LK Curve");
  EXPECT_EQ(all[3 + 6 * 257], "50");

  struct Case {
    const char* what;
    std::function<void(P&)> change;
  };
  // The copied profile still has curve lists of unequal length, so the Gray input is its only
  // source of text. Each change takes that source away or makes it unusable.
  for (const Case& c : std::vector<Case>{
           {"cmyk mode", [](P& q) { q.mode = "cmyk"; }},
           {"empty Gray input", [](P& q) { (*q.inputs)["Gray"].clear(); }},
           {"no Gray input", [](P& q) { q.inputs = P::Inputs{{"Black", {{"K", constant(1)}}}}; }},
           {"no inputs", [](P& q) { q.inputs.reset(); }},
           {"uncovered codes", [](P& q) { (*q.inputs)["Gray"] = {{"OR", constant(1)}, {"B", constant(1)}}; }},
       }) {
    SCOPED_TRACE(c.what);
    P q = p;
    c.change(q);
    EXPECT_FALSE(q.quadToneRIPText());
  }
  // The device's inks decide which black a slot name means.
  p.inputs = P::Inputs{{"Gray", {{"Black", constant(1)}}}};
  // With these inks "Black" resolves to PK, and the list that covers PK is the eight-channel one
  // starting with MK.
  p.device = shared::SCHDevice{std::nullopt, std::nullopt, Texts{"MK", "C", "M", "Y", "R", "B", "PK", "GL"}};
  EXPECT_EQ(lines(*p.quadToneRIPText())[0], "## QuadToneRIP MK,C,M,Y,R,B,PK,GL");
}
