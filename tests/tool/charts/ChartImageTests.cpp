/*
 * Checks the chart image pixel by pixel: cell grid, sample areas, bars, corner outlines, footer
 * text and line wrapping. Most tests build a StepWedgeChart, draw it through the ChartImage
 * constructor and read single pixels back with value, or the set of values in a sample area with
 * valuesInSample. Expected positions follow from the default 50-pixel cell, so a change of the
 * default style moves them.
 */
#include "main/charts/ChartImage.hpp"

#include <gtest/gtest.h>

using tool::ChartImage;
using tool::StepWedgeChart;

TEST(ChartImage, DefaultCalibrationGeometry) {
  auto chart = StepWedgeChart::calibration("Calibration");
  ChartImage image(chart, {"ABCD2345 v3 2026-12-18"});
  // 13 cells of 50 pixels make 650; the footer is added below the square, 650 + 42 = 692.
  EXPECT_EQ(image.width, 650);
  EXPECT_EQ(image.footerHeight, 42);
  EXPECT_EQ(image.height, 692);
  EXPECT_EQ(image.dpi, 180);
  ASSERT_EQ(image.sampleRects.size(), 169u);
  // A sample takes 35 of the cell's 50 pixels. Half of the remaining 15 is 7.5, cut to 7, so it
  // covers pixels 7 to 41 and ends before the bar at 48.
  EXPECT_EQ(image.sampleRects[0], (ChartImage::PatchRect{0, 7, 7, 35, 35, 255}));
  // Every sample area holds its patch's value only, clear of bars and frames.
  for (std::size_t i = 0; i < chart.patches.size(); ++i) {
    const auto& rect = image.sampleRects[i];
    EXPECT_EQ(image.valuesInSample(rect), (std::set<std::uint8_t>{static_cast<std::uint8_t>(chart.patches[i].dv8)}));
  }
  // Bars sit at pixels 48 and 49 of each cell; the corner frame is ink.
  EXPECT_EQ(image.value(48, 100), 32);
  EXPECT_EQ(image.value(49, 100), 32);
  EXPECT_EQ(image.value(60, 48), 32);
  EXPECT_EQ(image.value(0, 0), 32);
  EXPECT_EQ(image.value(1, 1), 32);
  EXPECT_EQ(image.value(2, 2), 255);
  // Valid columns are 0 to 649; outside the image there is no value, not a paper value.
  EXPECT_EQ(image.value(650, 0), std::nullopt);
  EXPECT_EQ(image.value(0, -1), std::nullopt);
  EXPECT_EQ(ChartImage(StepWedgeChart::verification("V")).width, 400);
}

TEST(ChartImage, FooterIsDrawnAndOnlyNonBlankLinesCount) {
  auto chart = StepWedgeChart::verification("V");
  EXPECT_EQ(ChartImage(chart, {"", "   "}).footerHeight, 0);
  EXPECT_EQ(ChartImage(chart, {"", "   "}).height, 400);
  ChartImage footer(chart, {"I"});
  // "I" at scale 2 from pen x 12, top 400 + 12: its top row is 0E, columns 1-3 set.
  EXPECT_EQ(footer.value(12, 412), 255);
  // At scale 2, column 1 covers x 14 and 15, column 3 covers 18 and 19, and the top row covers y
  // 412 and 413. So x 20 is already column 4, which is clear.
  EXPECT_EQ(footer.value(14, 412), 32);
  EXPECT_EQ(footer.value(19, 413), 32);
  EXPECT_EQ(footer.value(20, 412), 255);
}

TEST(ChartImage, CellSizesBarsAndOutlines) {
  StepWedgeChart chart("small", 2, 1);
  struct Case { std::int64_t cellPixels, side; };
  // Cells under 4 pixels are raised to 4: asking for 3 gives a width of 4 × 3 = 12, asking for 5
  // gives 15.
  for (Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 5}}) {
    ChartImage::Style style;
    style.cellPixels = c.cellPixels;
    EXPECT_EQ(ChartImage(chart, {}, style).width, c.side * 3);
  }
  ChartImage::Style bare;
  bare.boundaryBarPixels = 0;
  bare.fiducialOutlinePixels = 0;
  ChartImage image(chart, {}, bare);
  // A 1-pixel outline still frames the corner; no bars between cells.
  EXPECT_EQ(image.value(0, 0), 32);
  EXPECT_EQ(image.value(1, 1), 255);
  // x 49 would be in the bar; without one it matches x 20, inside the same cell.
  EXPECT_EQ(image.value(49, 60), image.value(20, 60));
}

TEST(ChartImage, DvValuesAreClampedWhenDrawn) {
  StepWedgeChart chart("clamp", 2, 1);
  // Patches 1 and 3 of the 3 by 3 grid are not corners, so no corner outline is involved.
  chart.patches[1].dv8 = -20;
  chart.patches[3].dv8 = 400;
  ChartImage image(chart);
  EXPECT_EQ(image.valuesInSample(image.sampleRects[1]), (std::set<std::uint8_t>{0}));
  EXPECT_EQ(image.valuesInSample(image.sampleRects[3]), (std::set<std::uint8_t>{255}));
  // A rectangle of width 0 covers no pixels, whatever its height.
  EXPECT_TRUE(image.valuesInSample({0, 0, 0, 0, 5, 0}).empty());
}

TEST(ChartImage, RgbExpansion) {
  StepWedgeChart chart("rgb", 2, 1);
  ChartImage image(chart);
  image.width = 2;
  image.height = 1;
  image.gray = {10, 200};
  EXPECT_EQ(image.rgb(), (std::vector<std::uint8_t>{10, 10, 10, 200, 200, 200}));
}

TEST(ChartImage, Wrapping) {
  // A character takes 6 columns, but the last needs no gap: (626 + 2) / 12 = 52 and (376 + 2) / 12
  // = 31, both rounded down.
  EXPECT_EQ(ChartImage::charactersThatFit(626, 2), 52);
  EXPECT_EQ(ChartImage::charactersThatFit(376, 2), 31);
  EXPECT_EQ(ChartImage::charactersThatFit(0, 2), 0);
  EXPECT_EQ(ChartImage::charactersThatFit(10, 0), 0);
  // width 24 with padding 0 at scale 1: (24 + 1) / 6 = 4 characters a line.
  EXPECT_EQ(ChartImage::wrap({"ab cd efghij k", "  ", "x\ty"}, 24, 0, 1),
            (std::vector<std::string>{"ab", "cd", "efgh", "k", "x\ty"}));
  // Three characters but five UTF-8 bytes: counting bytes would break this line at a limit of 4.
  EXPECT_EQ(ChartImage::wrap({"é é"}, 24, 0, 1), (std::vector<std::string>{"é é"}));
  // Padding counts on both sides, so 12 + 12 leaves nothing of the 24.
  EXPECT_TRUE(ChartImage::wrap({"abc"}, 24, 12, 1).empty());
  EXPECT_TRUE(ChartImage::wrap({"abc"}, 24, 0, 0).empty());
}
