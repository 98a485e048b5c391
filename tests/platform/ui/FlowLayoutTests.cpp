#include "platform/ui/FlowLayout.hpp"
#include "platform/ui/PreferredWidth.hpp"
#include "platform/ui/TestHarness.hpp"

#include <QListWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::FlowLayout;

namespace {

// Five 80 × 20 controls with a 12-point gap before the fourth, 6 apart,
// rows 4 apart.
struct Row {
  QWidget host;
  FlowLayout* flow = new FlowLayout(&host, 6, 4);
  std::vector<QWidget*> items;
  Row() {
    for (int i = 0; i < 5; ++i) {
      if (i == 3) flow->addSpacing(12);
      auto* item = new QWidget;
      item->setFixedSize(80, 20);
      flow->addWidget(item);
      items.push_back(item);
    }
  }
  void layOut(int width) {
    flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
  }
};

}  // namespace

TEST(FlowLayout, WrapsBetweenItemsAndNeedsOnlyTheWidest) {
  Row row;
  EXPECT_EQ(row.flow->sizeHint(), QSize(5 * 80 + 5 * 6 + 12, 20));
  EXPECT_EQ(row.flow->minimumSize(), QSize(80, 20));
  const struct {
    int width;
    int height;
    std::vector<QPoint> places;
  } cases[] = {
      // One row: the gap stands before the fourth.
      {442, 20, {{0, 0}, {86, 0}, {172, 0}, {276, 0}, {362, 0}}},
      // The gap would end the first row; the fourth starts the second at 0.
      {260, 44, {{0, 0}, {86, 0}, {172, 0}, {0, 24}, {86, 24}}},
      {172, 68, {{0, 0}, {86, 0}, {0, 24}, {0, 48}, {86, 48}}},
      // Narrower than one control: one per row, none lost.
      {50, 116, {{0, 0}, {0, 24}, {0, 48}, {0, 72}, {0, 96}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(row.flow->heightForWidth(c.width), c.height);
    row.layOut(c.width);
    for (std::size_t i = 0; i < row.items.size(); ++i) EXPECT_EQ(row.items[i]->pos(), c.places[i]) << i;
  }
  // A hidden control takes no place.
  row.items[1]->hide();
  row.layOut(172);
  EXPECT_EQ(row.items[2]->pos(), QPoint(86, 0));
}

TEST(PreferredWidth, AsksForItsWidthAndGivesItUpToTheContentsMinimum) {
  QWidget window;
  auto* list = new QListWidget;
  list->setMinimumWidth(170);
  auto* box = new platform::PreferredWidth(list, 280, &window);
  EXPECT_EQ(box->sizeHint().width(), 280);
  EXPECT_EQ(box->minimumSizeHint().width(), 170);
  EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}
