/*
 * Checks how patches are named and where a layout puts them on the printed sheet. PatchNaming
 * turns a grid position into a label and back, and SheetLayout turns a running number into a grid
 * position and back, with rows and columns counted from 1. Layouts are read from the Prism block
 * of a .txf text or built directly. Input that names no place gives an empty result, while an
 * unusable file or block throws.
 */
#include "main/charts/PatchNaming.hpp"
#include "main/charts/SheetLayout.hpp"

#include <gtest/gtest.h>

#include "platform/core/FileError.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

using tool::GridPosition;
using tool::PatchNaming;
using tool::SheetLayout;

TEST(PatchNaming, Letters) {
  struct Case { std::int64_t n; const char* text; };
  // There is no letter for zero, so Z is followed by AA: 27 = 1 × 26 + 1, and ZZ is 26 × 26 + 26 =
  // 702.
  for (Case c : {Case{1, "A"}, Case{26, "Z"}, Case{27, "AA"}, Case{28, "AB"}, Case{52, "AZ"}, Case{53, "BA"},
                 Case{702, "ZZ"}, Case{703, "AAA"}, Case{0, ""}, Case{-4, ""}}) {
    EXPECT_EQ(PatchNaming::letters(c.n), c.text);
    // Zero and negative numbers all give empty text, which has no way back.
    if (c.n > 0) {
      EXPECT_EQ(PatchNaming::letterValue(c.text), c.n);
    }
  }
  EXPECT_EQ(PatchNaming::letterValue(""), std::nullopt);
  EXPECT_EQ(PatchNaming::letterValue("a"), std::nullopt);
  // Sixteen letters exceed 64 bits, and the result is empty instead of a wrapped number.
  EXPECT_EQ(PatchNaming::letterValue("ZZZZZZZZZZZZZZZZ"), std::nullopt);
}

TEST(PatchNaming, LabelsBothWays) {
  PatchNaming i1(PatchNaming::i1Profiler), argyll(PatchNaming::argyll);
  // The same place, row 2 and column 7, has its row as the letter in one scheme and its column in
  // the other.
  EXPECT_EQ(i1.label({2, 7}), "B7");
  EXPECT_EQ(argyll.label({2, 7}), "G2");
  // A label may be in lower case, though letterValue itself refuses it.
  EXPECT_EQ(i1.position("b7"), (GridPosition{2, 7}));
  EXPECT_EQ(argyll.position("AA12"), (GridPosition{12, 27}));
  // Leading zeros and a plus sign are accepted in the number, but a minus, a space or trailing
  // text is not.
  EXPECT_EQ(i1.position("A07"), (GridPosition{1, 7}));
  EXPECT_EQ(i1.position("A+3"), (GridPosition{1, 3}));
  for (const char* bad : {"7B", "AB", "A0", "A-2", "", "A 3", "A3x"}) EXPECT_EQ(i1.position(bad), std::nullopt) << bad;
  // Row 0 has no letters, so just the number remains.
  EXPECT_EQ(i1.label({0, 4}), "4");
}

TEST(SheetLayout, ReadsThePrismBlock) {
  auto layout = SheetLayout::fromTXFText(
      "<xml><xrp:Prism NumberPatchRows=\"12\" NumberPatchColumns=\"21\" ScramblePatches=\"False\"/></xml>");
  EXPECT_EQ(layout.rows, 12);
  EXPECT_EQ(layout.columns, 21);
  EXPECT_EQ(layout.cellCount(), 252);
  EXPECT_EQ(layout.fillOrder, SheetLayout::FillOrder::downColumns);
  EXPECT_EQ(layout.patchWidthMM, 10);
  // The block gives no page size, so landscape Letter is assumed.
  EXPECT_EQ(layout.pageWidthMM, 279.4);
  EXPECT_EQ(layout.pageHeightMM, 215.9);
  // Twelve patches fill the first column, so the 13th opens the second.
  EXPECT_EQ(layout.position(13), (GridPosition{1, 2}));
  EXPECT_EQ(layout.ordinal({12, 21}), 252);
  EXPECT_EQ(layout.position(0), std::nullopt);
  EXPECT_EQ(layout.position(253), std::nullopt);
  EXPECT_EQ(layout.ordinal({13, 1}), std::nullopt);

  auto sized = SheetLayout::fromTXFText(
      "x <xrp:Prism NumberPatchRows=\"12.9\" NumberPatchColumns=\"3\" PatchSizeWidthValue=\"6.5\" "
      "MyPageWidth=\"300\" PageHeight=\"wide\"/>");
  // A fraction is cut off, not rounded.
  EXPECT_EQ(sized.rows, 12);
  EXPECT_EQ(sized.patchWidthMM, 6.5);
  EXPECT_EQ(sized.pageWidthMM, 300);  // a plain substring search
  // A value that is not a number falls back to the default here, whereas a bad row or column count
  // is an error.
  EXPECT_EQ(sized.pageHeightMM, 215.9);

  SheetLayout across{2, 3, SheetLayout::FillOrder::acrossRows};
  // With three columns, filling across puts the fourth patch at the start of row 2.
  EXPECT_EQ(across.position(4), (GridPosition{2, 1}));
  EXPECT_EQ(across.ordinal({2, 3}), 6);
  EXPECT_EQ(SheetLayout::fillOrderFromRawValue("acrossRows"), SheetLayout::FillOrder::acrossRows);
  EXPECT_EQ(SheetLayout::fillOrderFromRawValue("across"), std::nullopt);
}

TEST(SheetLayout, Errors) {
  using Kind = SheetLayout::TXFError::Kind;
  struct Case { const char* text; Kind kind; const char* message; };
  // The scrambled flag is matched in any case. A count that is absent, too large such as 1e30, or
  // followed by a space is reported as missing, under the attribute's own name.
  const Case cases[] = {
      {"<xml/>", Kind::noPrismBlock, "no X-Rite Prism block — this .txf does not carry the printed layout"},
      {"<xrp:Prism ScramblePatches=\"tRuE\" NumberPatchRows=\"1\" NumberPatchColumns=\"1\"/>", Kind::scrambled,
       "ScramblePatches is True: i1Profiler shuffled placement and the mapping is private to it, so no layout can "
       "be recovered"},
      {"<xrp:Prism NumberPatchRows=\"12\"/>", Kind::missing,
       "the Prism block has no NumberPatchColumns, so the printed layout is incomplete"},
      {"<xrp:Prism NumberPatchColumns=\"3\" NumberPatchRows=\"1e30\"/>", Kind::missing,
       "the Prism block has no NumberPatchRows, so the printed layout is incomplete"},
      {"<xrp:Prism NumberPatchColumns=\"3 \" NumberPatchRows=\"2\"/>", Kind::missing,
       "the Prism block has no NumberPatchColumns, so the printed layout is incomplete"},
  };
  for (const Case& c : cases) {
    try {
      SheetLayout::fromTXFText(c.text);
      // Unlike FAIL this lets the loop go on, so one run reports each bad case.
      ADD_FAILURE() << c.text;
    } catch (const SheetLayout::TXFError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  const auto file = testsupport::temporaryHome() / "latin1.txf";
  // E9 is an accented letter in Latin-1 but incomplete as UTF-8, so reading fails as a file error
  // before any Prism block is looked at.
  platform::writeFileAtomically(file, std::string_view("<xrp:Prism \xe9"));
  EXPECT_THROW(SheetLayout::fromTXF(file), platform::FileError);
  EXPECT_THROW(SheetLayout::fromTXF(testsupport::temporaryHome() / "missing.txf"), platform::FileError);
}
