/*
 * Checks the rules that name ink channels, match an ink list to a printer model, remap or migrate
 * curves between channels, and build file names. The curve tests fill whole channels with
 * constants, so that a channel's value tells where it came from after a move. The text that
 * describes a remap or migration is checked against the same selections or layouts as the curves.
 */
#include "VelinorApp/CurveFiles/InkChannelRules.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

namespace {

// Channel i is filled with i + 1, so no channel looks empty and each can be recognised after a
// move.
QuadCurves numbered(std::size_t count) {
  QuadCurves curves;
  for (std::size_t i = 0; i < count; ++i) curves.emplace_back(256, static_cast<double>(i + 1));
  return curves;
}

// Each selection gives the source channel and whether to leave the target empty; here each channel
// takes itself.
std::vector<ChannelSelection> identity(int count) {
  std::vector<ChannelSelection> s;
  for (int i = 0; i < count; ++i) s.push_back({i, false});
  return s;
}

const std::vector<double> kZero(256, 0.0);

}  // namespace

TEST(InkChannelRules, InkNameOfALabel) {
  // One leading # and one closing "curve" in either case are removed, with the spaces around them.
  // "Curves" stays, and a second # becomes part of the name.
  const std::pair<std::string, std::string> cases[] = {
      {"# LLK Curve", "LLK"}, {"#LK curve", "LK"}, {"  # K CURVE \t", "K"}, {"#Curve", ""},
      {"MK", "MK"},           {"# K Curves", "K Curves"}, {"## K Curve", "# K"},
  };
  for (const auto& [label, name] : cases) EXPECT_EQ(inkNameFromChannelLabel(label), name) << label;
}

TEST(InkChannelRules, PrinterModelOfAnInkList) {
  const InkList inks;
  const auto& titles = toolPrinterModelTitles();
  EXPECT_EQ(printerModelTitle(inks.inkListfor6Ink, titles), "1400-1430");
  EXPECT_EQ(printerModelTitle(inks.inkListfor8Ink, titles), "x800-x890");
  EXPECT_EQ(printerModelTitle(inks.inkListfor10Ink, titles), "x900");
  EXPECT_EQ(printerModelTitle(inks.inkListfor7Ink, titles), "x600");
  EXPECT_EQ(printerModelTitle(inks.inkListforPro10Ink, titles), "P700-P900");
  EXPECT_EQ(printerModelTitle(inks.inkListforR1800, titles), "R1800");
  EXPECT_EQ(printerModelTitle(inks.inkListfor4Ink, titles), std::nullopt);
  auto lower = inks.inkListfor8Ink;
  // Swaps the last five characters of each label for lower case, which shows that ink lists are
  // matched exactly, case included.
  for (auto& label : lower) label.replace(label.size() - 5, 5, "curve");
  EXPECT_EQ(printerModelTitle(lower, titles), std::nullopt);
}

TEST(InkChannelRules, RemapAndItsSummary) {
  const InkList inks;
  const auto curves = numbered(8);
  EXPECT_EQ(remappedCurves(curves, identity(8)), curves);
  EXPECT_EQ(remapSummary(identity(8), inks.inkListfor8Ink), std::nullopt);

  auto selections = identity(8);
  selections[0] = {6, false};
  // The flag wins over the index: channel 6 names itself as source but is emptied.
  selections[6] = {6, true};
  const auto remapped = remappedCurves(curves, selections);
  EXPECT_EQ(remapped[0], curves[6]);
  EXPECT_EQ(remapped[6], kZero);
  EXPECT_EQ(remapSummary(selections, inks.inkListfor8Ink), "Ink channels remapped: K from LK, LK left empty");

  selections = identity(9);
  selections[1] = {0, false};
  // A source past the curves gives an empty channel and no error. The ninth channel has no label
  // either, so the summary calls it by number.
  selections[8] = {12, false};  // past the curves and the labels
  const auto twice = remappedCurves(curves, selections);
  ASSERT_EQ(twice.size(), 9u);
  EXPECT_EQ(twice[0], curves[0]);
  EXPECT_EQ(twice[1], curves[0]);
  EXPECT_EQ(twice[8], kZero);
  EXPECT_EQ(remapSummary(selections, inks.inkListfor8Ink),
            "Ink channels remapped: C from K, channel 9 left empty");
  EXPECT_EQ(remappedCurves({}, {{0, false}}), QuadCurves{kZero});
}

TEST(InkChannelRules, MigrationBetweenLayouts) {
  const InkList inks;
  // 8 inks to separate blacks.
  QuadCurves eight(8, kZero);
  eight[0].assign(256, 500);
  // The last argument picks the slot for the single black: true puts it in the matte slot 9, false
  // in the photo slot 0.
  auto matte = migratedCurves(eight, inks.inkListfor8Ink, inks.inkListforPro10Ink, true);
  ASSERT_EQ(matte.size(), 10u);
  EXPECT_EQ(matte[9], eight[0]);
  EXPECT_EQ(matte[0], kZero);
  auto photo = migratedCurves(eight, inks.inkListfor8Ink, inks.inkListforPro10Ink, false);
  EXPECT_EQ(photo[0], eight[0]);
  EXPECT_EQ(photo[9], kZero);

  // Separate blacks to 8 inks.
  QuadCurves pro(10, kZero);
  pro[9].assign(256, 700);
  auto back = migratedCurves(pro, inks.inkListforPro10Ink, inks.inkListfor8Ink, false);
  ASSERT_EQ(back.size(), 8u);
  // Going back, the matte black is used only because slot 0 is empty. Once both hold ink, as
  // below, slot 0 wins.
  EXPECT_EQ(back[0], pro[9]);
  pro[0].assign(256, 10);
  back = migratedCurves(pro, inks.inkListforPro10Ink, inks.inkListfor8Ink, false);
  EXPECT_EQ(back[0], pro[0]);

  // OR/GR to separate blacks: by position, then GR into K when K is empty.
  auto orgr = numbered(10);
  orgr[0] = kZero;
  auto placed = migratedCurves(orgr, inks.inkListfor10Ink, inks.inkListforPro10Ink, true);
  EXPECT_EQ(placed[8], orgr[8]);
  EXPECT_EQ(placed[9], orgr[9]);
  placed = migratedCurves(orgr, inks.inkListfor10Ink, inks.inkListforPro10Ink, false);
  // Without matte, channel 9 moves into the empty slot 0 and leaves its own slot empty, so its ink
  // is not laid down twice.
  EXPECT_EQ(placed[0], orgr[9]);
  EXPECT_EQ(placed[9], kZero);

  // Shorter layouts drop channels with ink; empty inputs come back as they are.
  EXPECT_EQ(migratedCurves(numbered(8), inks.inkListfor8Ink, inks.inkListfor4Ink, false).size(), 4u);
  EXPECT_EQ(migratedCurves({}, inks.inkListfor8Ink, inks.inkListfor4Ink, false), QuadCurves{});
  EXPECT_EQ(migratedCurves(numbered(3), inks.inkListfor8Ink, {}, false), numbered(3));

  EXPECT_EQ(migrationNote("P700-P900", inks.inkListfor8Ink, inks.inkListforPro10Ink, false),
            "Migrated to P700-P900 (K,C,M,Y,LC,LM,LK,LLK,V,MK) from a 8-ink curve, black in the Photo Black slot");
  // The black slot is left out of this note although the flag is true, since this layout has only
  // one black.
  EXPECT_EQ(migrationNote("x600", inks.inkListfor8Ink, inks.inkListfor7Ink, true),
            "Migrated to x600 (K,C,M,Y,LC,LM,LK) from a 8-ink curve");
}

TEST(InkChannelRules, SafeNames) {
  EXPECT_EQ(fileNameSafe("a - b"), "a--b");
  EXPECT_EQ(fileNameSafe("café au lait!!"), "cafe-au-lait-");
  EXPECT_EQ(suggestedQuadFileName("3 ink matte.quad", "-remap"), "q3-ink-matte-remap");
  EXPECT_EQ(suggestedQuadFileName("", "-remap"), "curve-remap");
  EXPECT_EQ(suggestedQuadFileName("-- word  -", "-migrated"), "word-migrated");
  // The stem is cut and the suffix kept: 33 + 6 characters make 39. A q put before a leading digit
  // counts too, so the last case keeps only 32 digits.
  EXPECT_EQ(suggestedQuadFileName(std::string(60, 'x'), "-remap"), std::string(33, 'x') + "-remap");
  EXPECT_EQ(suggestedQuadFileName("Élan.QUAD", "-remap"), "Elan-remap");
  // A suffix that is too long by itself is still kept whole, with one character of the stem before
  // it.
  EXPECT_EQ(suggestedQuadFileName("abc", std::string(40, 's')), "a" + std::string(40, 's'));
  EXPECT_EQ(suggestedQuadFileName(std::string(33, '9'), "-remap"), "q" + std::string(32, '9') + "-remap");
}
