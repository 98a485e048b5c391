/*
 * Renders small chart sheets and checks their pixel geometry, patch order, legend and edge
 * markers. A plan from smallPlan and colours from greys go into ChartRaster::render, while
 * pixelGeometry, given the same plan and style, supplies the offsets at which pixels are read
 * back. Deriving the positions this way keeps most checks independent of the instrument's margins.
 * Rows here are strips, and columns are places along a strip.
 */
#include "main/charts/ChartRaster.hpp"

#include <gtest/gtest.h>

#include "main/charts/TIFFWriter.hpp"

using tool::ChartRaster;
using tool::ChartSheetPlanner;
using tool::InstrumentGeometry;
using tool::PageSize;
using tool::SheetLayout;

namespace {

// Takes margins and patch size from a real plan for one patch and then overrides the grid.
// patchesPerSheet must stay equal to columns × rows, and sheets is set by hand, so it need not
// match the number of colours a test renders.
ChartSheetPlanner::Plan smallPlan(std::int64_t columns, std::int64_t rows, std::int64_t sheets) {
  auto plan = ChartSheetPlanner::plan(1, InstrumentGeometry::i1Pro(), PageSize::letter(), 10, 10);
  plan.columns = columns;
  plan.rows = rows;
  plan.patchesPerSheet = columns * rows;
  plan.sheets = sheets;
  return plan;
}

std::vector<ChartRaster::Colour> greys(int count) {
  std::vector<ChartRaster::Colour> colours;
  // Colour i is (10i, 10i, 300). The blue is out of range on purpose, so that drawing has to clamp
  // it.
  for (int i = 0; i < count; ++i) colours.push_back({i * 10, i * 10, 300});
  return colours;
}

}  // namespace

TEST(ChartRaster, GeometryAtTheDefaultResolution) {
  auto plan = smallPlan(3, 2, 1);
  auto g = ChartRaster::pixelGeometry(plan, ChartRaster::Style{});
  EXPECT_EQ(g.sepW, 4);  // 0.254 mm at 360 ppi is 3.6
  EXPECT_EQ(g.rowSepHeight, 4);
  // 10 mm at 360 ppi is 141.7 pixels, rounded to 142.
  EXPECT_EQ(g.patchW, 142);
  // Three patches have four gaps around them, each filled by two bars of 4 pixels: 4 × 4 × 2 = 32.
  EXPECT_EQ(g.rowWidth, 4 * 4 * 2 + g.marginW * 2 + 142 * 3);
  EXPECT_EQ(g.sheetHeight, g.leadIn + 2 * (142 + 4) + g.leadOut);
  ChartRaster::Style bare;
  bare.separators = ChartRaster::Separators::none;
  plan.rowSeparatorMM = 0;
  auto none = ChartRaster::pixelGeometry(plan, bare);
  EXPECT_EQ(none.sepW, 0);
  EXPECT_EQ(none.rowSepHeight, 0);
  EXPECT_EQ(ChartRaster::legendBandMM(0, 360), 0);
  EXPECT_GT(ChartRaster::legendBandMM(2, 360), 5.2);
}

TEST(ChartRaster, FillOrdersAndLastSheet) {
  auto plan = smallPlan(3, 2, 2);
  // Eight colours on sheets of six leave two for the second sheet.
  auto across = ChartRaster::render(greys(8), plan, ChartRaster::Style{}, SheetLayout::FillOrder::acrossRows);
  ASSERT_EQ(across.size(), 2u);
  EXPECT_EQ(across[0].rects.size(), 6u);
  // Rectangles are listed along the strip in both fill orders; the order changes only which patch
  // a slot holds.
  EXPECT_EQ(across[0].rects[1].row, 1);
  EXPECT_EQ(across[0].rects[1].column, 2);
  EXPECT_EQ(across[0].rects[1].patchIndex, 1);
  auto down = ChartRaster::render(greys(8), plan, ChartRaster::Style{}, SheetLayout::FillOrder::downColumns);
  // Slot (strip 1, column 2) holds patch 2 of the first sheet: down the two strips first.
  EXPECT_EQ(down[0].rects[1].patchIndex, 2);
  // The last sheet has two patches and fills down only the one strip it needs.
  ASSERT_EQ(down[1].rects.size(), 2u);
  // Filling down the full two strips would put the second patch in row 2; here both stay in strip
  // 1.
  EXPECT_EQ(down[1].rects[0].row, 1);
  EXPECT_EQ(down[1].rects[1].row, 1);
  EXPECT_EQ(down[1].rects[1].column, 2);
  // Colours are clamped when drawn; the rectangle keeps the asked values.
  const auto& rect = across[0].rects[2];
  // Patch 2 was asked for as (20, 20, 300) and is drawn as (20, 20, 255).
  EXPECT_EQ(rect.b, 300);
  EXPECT_EQ(across[0].pixel(rect.centre()[0], rect.centre()[1]), (std::array<std::uint8_t, 3>{20, 20, 255}));
  // Reading outside the sheet gives black, which differs from the paper's 255.
  EXPECT_EQ(across[0].pixel(-1, -1), (std::array<std::uint8_t, 3>{0, 0, 0}));
  auto tiff = tool::TIFFWriter::sheet(across[0]);
  EXPECT_EQ(tiff.size(), 192 + across[0].pixels.size());
}

TEST(ChartRaster, EmptyInputAndNoSheets) {
  // The plan decides the number of sheets: with none planned, the three colours produce no output.
  EXPECT_TRUE(ChartRaster::render(greys(3), smallPlan(3, 2, 0), ChartRaster::Style{}, SheetLayout::FillOrder::acrossRows)
                  .empty());
  ChartRaster::Style style;
  style.legendLines = {"sheet {SHEET} of {SHEETS}"};
  auto sheets = ChartRaster::render({}, smallPlan(3, 2, 1), style, SheetLayout::FillOrder::acrossRows);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_TRUE(sheets[0].rects.empty());
  auto g = ChartRaster::pixelGeometry(smallPlan(3, 2, 1), style);
  // The empty strip still has its leading bars.
  EXPECT_EQ(sheets[0].pixel(g.marginW, g.leadIn + 5)[0], 32);
  // A gap holds a dark bar of 32 followed by a light one of 220, each sepW wide.
  EXPECT_EQ(sheets[0].pixel(g.marginW + g.sepW, g.leadIn + 5)[0], 220);
}

TEST(ChartRaster, LegendPlaceholdersAndFit) {
  auto plan = smallPlan(2, 1, 3);
  ChartRaster::Style style;
  style.legendLines = {"I {SHEET}/{SHEETS}"};
  auto g = ChartRaster::pixelGeometry(plan, style);
  auto sheets = ChartRaster::render(greys(6), plan, style, SheetLayout::FillOrder::acrossRows);
  ASSERT_EQ(sheets.size(), 3u);
  // "I 2/3": the "2" glyph's top row (0E) starts at the third character.
  const std::int64_t scale = 5;  // round(360 × 2.5 mm / 25.4 / 7)
  // The legend starts 4 mm below the last strip; this plan has just one strip.
  const std::int64_t top = g.leadIn + (g.patchH + g.rowSepHeight) + g.px(4);
  const std::int64_t twoAt = g.marginW + 2 * 6 * scale;
  // The glyph's first column is clear in its top row and the second is set, so ink begins one
  // scaled pixel, here 5, to the right of twoAt. The second sheet shows 2, so {SHEET} counts from
  // 1.
  EXPECT_EQ(sheets[1].pixel(twoAt + scale, top)[0], 32);
  EXPECT_EQ(sheets[1].pixel(twoAt, top)[0], 255);
  // Lines that do not fit the sheet are left out, with every later one.
  ChartRaster::Style crowded;
  crowded.legendLines = std::vector<std::string>(200, "LINE");
  auto full = ChartRaster::render(greys(2), plan, crowded, SheetLayout::FillOrder::acrossRows);
  EXPECT_EQ(full[0].pixel(g.marginW, g.sheetHeight - 1)[0], 255);
}

TEST(ChartRaster, EdgeMarkers) {
  auto plan = smallPlan(2, 2, 1);
  ChartRaster::Style style;
  style.edgeMarkers = ChartRaster::EdgeMarkers(ChartRaster::MarkerShape::square, 2, 1, 0);
  // An interval of 0 is raised to 1, which marks every strip.
  EXPECT_EQ(style.edgeMarkers->everyRows, 1);
  auto g = ChartRaster::pixelGeometry(plan, style);
  auto sheets = ChartRaster::render(greys(4), plan, style, SheetLayout::FillOrder::acrossRows);
  // The markers are 2 mm in size and stand 1 mm off the strip, and 1 mm at 360 ppi is 14 pixels.
  const std::int64_t size = g.px(2), gap = 14, half = size / 2;
  // Counting outwards from the strip's edge: the gap, then half a marker to its centre, level with
  // the middle of the first strip.
  const std::int64_t cx = g.marginW - gap - half, cy = g.leadIn + g.patchH / 2;
  EXPECT_EQ(sheets[0].pixel(cx, cy)[0], 0);
  EXPECT_EQ(sheets[0].pixel(g.rowWidth - g.marginW + gap + half, cy)[0], 0);
  style.edgeMarkers = ChartRaster::EdgeMarkers(ChartRaster::MarkerShape::diamond, 2, 1, 2);
  auto diamond = ChartRaster::render(greys(4), plan, style, SheetLayout::FillOrder::acrossRows);
  EXPECT_EQ(diamond[0].pixel(cx, cy - half)[0], 0);       // the tip
  EXPECT_EQ(diamond[0].pixel(cx - half, cy - half)[0], 255);  // outside the diamond
  EXPECT_EQ(diamond[0].pixel(cx, cy + g.patchH + g.rowSepHeight)[0], 255);  // second strip skipped
}
