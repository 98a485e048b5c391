#include "VelinorApp/SheetOutput/ImageQueueTable.hpp"

#include <gtest/gtest.h>

using namespace app;

namespace {

std::vector<PlacedImage> sheet(const std::string& names) {
  std::vector<PlacedImage> images;
  for (char c : names) images.emplace_back(UUID::random(), std::string(1, c) + ".tif", Rect{0, 0, 10, 10});
  return images;
}

std::string names(const std::vector<PlacedImage>& images) {
  std::string out;
  for (const auto& image : images) out += image.sourceURL.stem().string();
  return out;
}

}  // namespace

TEST(ImageQueueTable, DraggedRowsLandAboveTheDropRow) {
  const auto images = sheet("ABCD");
  const auto id = [&](char c) { return images[static_cast<std::size_t>(c - 'A')].id(); };
  struct Case {
    std::vector<UUID> dragged;
    int row;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{id('B'), id('D')}, 1, "ABDC"},
      {{id('D'), id('B')}, 1, "ABDC"},  // the sheet order of the dragged rows is kept
      {{id('A')}, 4, "BCDA"},
      {{id('A')}, 99, "BCDA"},  // past the end inserts at the end
      {{id('C')}, 2, "ABCD"},
      {{id('D')}, 0, "DABC"},
      {{id('D')}, -3, "DABC"},
      {{id('B'), UUID::random()}, 0, "BACD"},  // ids no longer on the sheet are skipped
  };
  for (const auto& c : cases) {
    const auto result = ImageQueueTable::moved(images, c.dragged, c.row);
    ASSERT_TRUE(result) << c.expected;
    EXPECT_EQ(names(*result), c.expected) << "row " << c.row;
  }
  EXPECT_FALSE(ImageQueueTable::moved(images, {UUID::random()}, 1));
  EXPECT_FALSE(ImageQueueTable::moved(images, {}, 1));
  // Moving C to row 2 keeps the list as it was: the caller registers no undo step.
  EXPECT_EQ(*ImageQueueTable::moved(images, {id('C')}, 2), images);
}

TEST(ImageQueueTable, RowPayloadCarriesUUIDStringsAndSkipsOthers) {
  const auto a = UUID::random(), b = UUID::random();
  const auto payload = ImageQueueTable::rowPayload({a, b});
  EXPECT_EQ(payload, a.uuidString() + "\n" + b.uuidString());
  EXPECT_EQ(ImageQueueTable::payloadIDs(payload), (std::vector<UUID>{a, b}));
  EXPECT_EQ(ImageQueueTable::payloadIDs("not a uuid\n" + b.uuidString() + "\n\n"), (std::vector<UUID>{b}));
  EXPECT_TRUE(ImageQueueTable::payloadIDs("").empty());
}

TEST(ImageQueueTable, TableSelectionGivesSheetSelectionAndAnchor) {
  const auto images = sheet("ABC");
  // Row 0 selected, then row 2 added with Ctrl: both selected, row 2 the anchor.
  auto selection = ImageQueueTable::sheetSelection({2, 0}, 2, images);
  EXPECT_EQ(selection.ids, (std::set<UUID>{images[0].id(), images[2].id()}));
  EXPECT_EQ(selection.anchor, images[2].id());
  // The current row is not selected: the last kept row anchors.
  selection = ImageQueueTable::sheetSelection({0, 1, 7}, 2, images);
  EXPECT_EQ(selection.ids.size(), 2u);
  EXPECT_EQ(selection.anchor, images[1].id());
  selection = ImageQueueTable::sheetSelection({5}, std::nullopt, images);
  EXPECT_TRUE(selection.ids.empty());
  EXPECT_FALSE(selection.anchor);
}

TEST(ImageQueueTable, ProfileButtonTitle) {
  SheetDocument document;
  PlacedImage image(UUID::random(), "a.tif", Rect{0, 0, 1, 1});
  EXPECT_EQ(ImageQueueTable::profileButtonTitle(document, image), "Assign Profile\u2026");
  TileProfile ilford;
  ilford.name = "Ilford";
  document.defaultProfile = ilford;
  EXPECT_EQ(ImageQueueTable::profileButtonTitle(document, image), "Ilford (sheet) \u25BE");
  TileProfile own;
  own.name = "Pt/Pd 2";
  image.profile = own;
  EXPECT_EQ(ImageQueueTable::profileButtonTitle(document, image), "Pt/Pd 2 \u25BE");
}
