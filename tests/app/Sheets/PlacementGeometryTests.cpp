/*
 * Checks the arithmetic that fits images into boxes and lays them out on a sheet, either in rows
 * at their own size or in a grid of equal cells that scales them. The origin is at the bottom
 * left, so the first row has the highest y. Each expected rectangle can be worked out by hand from
 * the area, the gap and the insets.
 */
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "tests/app/Sheets/SheetPrinters.hpp"

#include <gtest/gtest.h>

using namespace app;

TEST(PlacementGeometry, AspectFit) {
  // The scale is the smaller of 100/400 and 100/300, so 0.25. That gives 100 × 75, with the spare
  // 25 split above and below.
  EXPECT_EQ(aspectFitRect({400, 300}, {0, 0, 100, 100}), (Rect{0, 12.5, 100, 75}));
  // A size without an aspect ratio fills the box, which avoids a division by zero.
  EXPECT_EQ(aspectFitRect({0, 300}, {0, 0, 100, 100}), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(aspectFitRect({10, 40}, {20, 30, 100, 100}), (Rect{57.5, 30, 25, 100}));
}

TEST(PlacementGeometry, FlowPackFillsRowsFromTheTopLeft) {
  const auto r = flowPack({{40, 30}, {40, 30}, {40, 30}}, {0, 0, 100, 100}, 10);
  ASSERT_EQ(r.rects.size(), 3u);
  // Two items and the gap take 40 + 10 + 40 = 90; a third would need 140, so it starts a new row
  // at y = 100 − 30 − 10 − 30 = 30.
  EXPECT_EQ(r.rects[0], (Rect{0, 70, 40, 30}));
  EXPECT_EQ(r.rects[1], (Rect{50, 70, 40, 30}));
  EXPECT_EQ(r.rects[2], (Rect{0, 30, 40, 30}));
  EXPECT_TRUE(r.misfits.empty());
}

TEST(PlacementGeometry, FlowPackToleranceMisfitsAndSkippedItems) {
  // An item may exceed the width by 0.005 but not by 0.02. One with a zero side is skipped without
  // being reported as a misfit.
  const auto r = flowPack({{100.005, 10}, {100.02, 10}, {0, 10}, {50, 10}}, {0, 0, 100, 100}, 0);
  EXPECT_TRUE(r.rects[0].has_value());
  EXPECT_FALSE(r.rects[1].has_value());
  EXPECT_FALSE(r.rects[2].has_value());
  EXPECT_TRUE(r.rects[3].has_value());
  EXPECT_EQ(r.misfits, (std::vector<std::size_t>{1}));

  // An area without width places nothing and blames no item, however large.
  const auto none = flowPack({{10, 10}, {1000, 1000}}, {0, 0, 0, 100}, 0);
  EXPECT_FALSE(none.rects[0] || none.rects[1]);
  EXPECT_TRUE(none.misfits.empty());
}

TEST(PlacementGeometry, FlowPackKeepsTheRowForALaterSmallerItem) {
  // Row 1: 60 × 60 and 30 × 30; the 60 × 60 that would start row 2 runs out of
  // room, and the 10 × 10 after it still goes into row 1.
  const auto r = flowPack({{60, 60}, {30, 30}, {60, 60}, {10, 10}}, {0, 0, 100, 100}, 0);
  EXPECT_EQ(r.rects[0], (Rect{0, 40, 60, 60}));
  EXPECT_EQ(r.rects[1], (Rect{60, 70, 30, 30}));
  EXPECT_FALSE(r.rects[2].has_value());
  EXPECT_EQ(r.rects[3], (Rect{90, 90, 10, 10}));
  EXPECT_TRUE(r.misfits.empty());
}

TEST(PlacementGeometry, FlowPackInsets) {
  const std::vector<MarginInsets> insets = {{5, 5, 5, 5}, {-3, -3, -3, -3}};
  const auto r = flowPack({{20, 20}, {20, 20}, {20, 20}}, {0, 0, 100, 100}, 0, insets);
  // The first item takes up 30 × 30 with its insets, so the next one starts at x = 30.
  EXPECT_EQ(r.rects[0], (Rect{5, 75, 20, 20}));
  EXPECT_EQ(r.rects[1], (Rect{30, 80, 20, 20}));  // negative insets count as none
  EXPECT_EQ(r.rects[2], (Rect{50, 80, 20, 20}));  // no entry: no insets
  // 3 + 95 + 3 = 101 is wider than the area, although the image alone would fit.
  const auto misfit = flowPack({{95, 10}}, {0, 0, 100, 100}, 0, std::vector<MarginInsets>{{0, 3, 0, 3}});
  EXPECT_EQ(misfit.misfits, (std::vector<std::size_t>{0}));
}

TEST(PlacementGeometry, GridPackChoosesTheLargestCover) {
  const auto rects = gridPack({{40, 30}, {40, 30}, {40, 30}}, {0, 0, 100, 100}, 10);
  ASSERT_EQ(rects.size(), 3u);
  // Two columns give cells of 45 × 45 and images of 45 × 33.75, larger than three rows or three
  // columns allow. Centring adds 5.625 to the cell's y of 55.
  EXPECT_EQ(rects[0], (Rect{0, 60.625, 45, 33.75}));
  EXPECT_EQ(rects[1], (Rect{55, 60.625, 45, 33.75}));
  EXPECT_EQ(rects[2], (Rect{0, 5.625, 45, 33.75}));
}

TEST(PlacementGeometry, GridPackEdgeCases) {
  EXPECT_TRUE(gridPack({}, {0, 0, 100, 100}, 0).empty());
  EXPECT_TRUE(gridPack({{10, 10}}, {0, 0, 100, 0}, 0).empty());
  // Five tall images: 4 rows of 2 columns would leave a row empty, so it is
  // never tried; 5 rows of 1 column wins.
  const auto tall = gridPack(std::vector<Size>(5, {1, 20}), {0, 0, 10, 1000}, 0);
  ASSERT_EQ(tall.size(), 5u);
  EXPECT_EQ(tall[4], (Rect{0, 0, 10, 200}));
  // Insets larger than the cell: the whole cell; unknown aspect: the cell.
  const auto cells = gridPack({{0, 0}, {10, 10}}, {0, 0, 100, 50}, 0,
                              std::vector<MarginInsets>{{0, 0, 0, 0}, {60, 0, 0, 0}});
  EXPECT_EQ(cells[0], (Rect{0, 0, 50, 50}));
  EXPECT_EQ(cells[1], (Rect{50, 0, 50, 50}));
  const auto inset = gridPack({{10, 10}}, {0, 0, 100, 100}, 0, std::vector<MarginInsets>{{10, 20, 30, 0}});
  // The insets run top, left, bottom, right. They leave 80 × 60 starting at (20, 30), and the 60 ×
  // 60 image is centred in it at x = 30.
  EXPECT_EQ(inset[0], (Rect{30, 30, 60, 60}));
}
