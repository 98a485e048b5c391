/*
 * Checks how many patches fit on a printed sheet for a given instrument, page and patch size, and
 * the messages when they do not. InstrumentGeometry and PageSize supply the limits, and
 * ChartSheetPlanner::plan turns them into columns, rows and sheets or throws a PlanError. Sizes
 * are in millimetres, and messages are compared in full, so rewording one breaks these tests.
 */
#include "main/charts/ChartSheetPlanner.hpp"

#include <gtest/gtest.h>

using tool::ChartSheetPlanner;
using tool::InstrumentGeometry;
using tool::PageSize;

TEST(InstrumentGeometry, AcceptsWithinBoundsOnly) {
  const auto& i1 = InstrumentGeometry::i1Pro();
  EXPECT_TRUE(i1.accepts(8, 8));
  // Both limits are inclusive: 8 and 25.4 pass, while 7.9 and 25.5 fail even though the other side
  // is in range.
  EXPECT_TRUE(i1.accepts(25.4, 25.4));
  EXPECT_FALSE(i1.accepts(7.9, 8));
  EXPECT_FALSE(i1.accepts(25.5, 10));
  EXPECT_FALSE(InstrumentGeometry::i1Pro3PlusM3().accepts(16, 16));
  EXPECT_FALSE(InstrumentGeometry::colorMunki().accepts(12, 20));
  ASSERT_EQ(InstrumentGeometry::all().size(), 7u);
  EXPECT_EQ(InstrumentGeometry::all().front().name, "i1Pro");
  EXPECT_EQ(InstrumentGeometry::all().back(), InstrumentGeometry::dtp70());
}

TEST(PageSize, PresetsAndRotation) {
  // Rotating swaps the two sides and extends the name.
  EXPECT_EQ(PageSize::letter().rotated(), (PageSize{"Letter landscape", 279.4, 215.9}));
  EXPECT_EQ(PageSize::offered().size(), 3u);
  EXPECT_EQ(PageSize::all().size(), 6u);
  EXPECT_EQ(PageSize::superB().name, "Super B / A3+");
}

TEST(ChartSheetPlanner, WorkedExample) {
  // The width adds up as 18 × 10 mm of patches, 19 gaps of two 0.254 mm bars, and 25.4 mm of
  // margins: 215.052, shown as 215.1. A 19th patch would need 10.508 mm more, and the page is
  // 215.9 wide.
  auto plan = ChartSheetPlanner::plan(169, InstrumentGeometry::i1Pro(), PageSize::letter(), 10, 10);
  EXPECT_EQ(plan.columns, 18);
  EXPECT_EQ(plan.rows, 24);
  EXPECT_EQ(plan.patchesPerSheet, 432);
  EXPECT_EQ(plan.sheets, 1);
  EXPECT_EQ(plan.patchesOnLastSheet, 169);
  EXPECT_FALSE(plan.stripLimitedByInstrument);
  EXPECT_EQ(plan.summary(),
            "Letter (215.9 x 279.4mm), i1Pro, 10.0 x 10.0mm patches\n"
            "  18 per strip x 24 strips = 432 per sheet\n"
            "  1 sheet(s), 169 on the last\n"
            "  ink area 215.1 x 277.6mm");
}

TEST(ChartSheetPlanner, InstrumentLimitsAndEdges) {
  auto munki = ChartSheetPlanner::plan(10, InstrumentGeometry::colorMunki(), PageSize::letter(), 15, 30);
  EXPECT_EQ(munki.sideMarginMM, 25.4);
  auto dtp = ChartSheetPlanner::plan(0, InstrumentGeometry::dtp70(), PageSize::tabloid(), 10, 10);
  EXPECT_TRUE(dtp.stripLimitedByInstrument);
  // No patches still plan one sheet, with nothing on the last.
  EXPECT_EQ(dtp.sheets, 1);
  EXPECT_EQ(dtp.patchesOnLastSheet, 0);
  EXPECT_NE(dtp.summary().find("\n  strip length capped by the DTP70's guide, not the paper"), std::string::npos);
  // A patch exactly as wide as the usable width fits once.
  PageSize narrow{"narrow", 45.4, 100};
  InstrumentGeometry wide{"wide", 400, 1, 1, 50, 50, 0, 0, 0};
  auto one = ChartSheetPlanner::plan(3, wide, narrow, 20, 10, 0);
  // The width of 45.4 less 25.4 of margins leaves exactly 20. The three patches become three
  // strips of one, which still fit one sheet.
  EXPECT_EQ(one.columns, 1);
  EXPECT_EQ(one.sheets, 1);
}

TEST(ChartSheetPlanner, Errors) {
  try {
    ChartSheetPlanner::plan(10, InstrumentGeometry::i1Pro(), PageSize::letter(), 7, 8);
    // FAIL leaves the test at once, so a plan that wrongly succeeds cannot slip past the checks in
    // the handler.
    FAIL();
  } catch (const ChartSheetPlanner::PlanError& error) {
    EXPECT_EQ(error.kind(), ChartSheetPlanner::PlanError::Kind::patchTooSmall);
    EXPECT_STREQ(error.what(),
                 "7.0x8.0mm patches are below the i1Pro's 8.0x8.0mm minimum — it would read across patch boundaries "
                 "and return blended colours");
  }
  PageSize stamp{"stamp", 30, 40};
  try {
    ChartSheetPlanner::plan(10, InstrumentGeometry::i1Pro(), stamp, 10, 10);
    FAIL();
  } catch (const ChartSheetPlanner::PlanError& error) {
    // The message prints the double in full: 30 - 25.4 is not exactly 4.6 in binary.
    EXPECT_STREQ(error.what(), "nothing fits: a strip has only 4.600000000000001mm of usable width");
  }
  PageSize strip{"strip", 200, 40};
  try {
    // This page is wide enough for a strip but only 40 high. The 8.25 left cannot take a 10 mm
    // patch, so the height is what fails.
    ChartSheetPlanner::plan(10, InstrumentGeometry::i1Pro(), strip, 10, 10);
    FAIL();
  } catch (const ChartSheetPlanner::PlanError& error) {
    EXPECT_EQ(error.kind(), ChartSheetPlanner::PlanError::Kind::noRoom);
    EXPECT_STREQ(error.what(), "nothing fits: the sheet has only 8.25mm of usable height");
  }
}
