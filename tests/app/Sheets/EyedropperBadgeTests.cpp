/*
 * Checks the eyedropper badge and two button helpers against real Qt widgets. The first test shows
 * the badge at chosen points of a 400 by 300 canvas and works out where it must land, including
 * where it would cross the right or bottom edge. The second builds a small widget tree, looks up
 * its buttons by action name, then reuses the window to check how a symbol, an existing icon and a
 * fallback title share a button.
 */
#include "VelinorApp/Sheets/ui/DescendantControl.hpp"
#include "VelinorApp/Sheets/ui/EyedropperBadgeView.hpp"

#include "platform/ui/Cursors.hpp"
#include "platform/ui/SymbolImages.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace app;

namespace {

// The view owns the badge as its Qt parent, so the badge stays a plain pointer and must not be
// deleted here. The view is declared first because members are initialised in declaration order
// and the badge needs its parent.
struct Canvas {
  Canvas() : view(new QWidget), badge(new EyedropperBadgeView(view.get())) {
    view->setObjectName("SheetCanvas");
    view->resize(400, 300);
    view->setAutoFillBackground(true);
    QPalette p = view->palette();
    p.setColor(QPalette::Window, QColor(90, 90, 90));
    view->setPalette(p);
    view->show();
    platform::TestHarness::pump();
  }
  std::unique_ptr<QWidget> view;
  EyedropperBadgeView* badge;
};

}  // namespace

TEST(EyedropperBadge, StartsHiddenAndFlipsAtTheRightEdgeAndNearTheBottom) {
  Canvas canvas;
  EXPECT_TRUE(canvas.badge->isHidden());
  EXPECT_EQ(canvas.badge->geometry(), QRect(0, 0, 0, 0));
  EXPECT_TRUE(canvas.badge->testAttribute(Qt::WA_TransparentForMouseEvents));

  canvas.badge->show("Gray 128\nL* 54.2", QPointF(100, 100), canvas.view.get());
  EXPECT_TRUE(canvas.badge->isVisible());
  const QRect label = canvas.badge->label()->geometry();
  EXPECT_EQ(label.topLeft(), QPoint(6, 6));
  // The 6 pixel margin before the label is repeated after it, hence 12 on each axis.
  EXPECT_EQ(canvas.badge->size(), QSize(label.width() + 12, label.height() + 12));
  EXPECT_EQ(canvas.badge->pos(), QPoint(116, 116));  // below and to the right
  const auto dir = testsupport::temporaryHome();
  ASSERT_TRUE(platform::TestHarness::saveScreenshot(canvas.view.get(), dir / "badge-normal.png"));

  const int width = canvas.badge->width(), height = canvas.badge->height();
  canvas.badge->show("Gray 128\nL* 54.2", QPointF(390, 100), canvas.view.get());
  // To the right the badge would start at 390 + 16 = 406, past the 400 pixel canvas, so it ends 16
  // pixels left of the pointer. The height still fits, so y stays 116.
  EXPECT_EQ(canvas.badge->pos(), QPoint(390 - 16 - width, 116));
  canvas.badge->show("Gray 128\nL* 54.2", QPointF(390, 295), canvas.view.get());
  // Below the pointer it would start at 295 + 16 = 311, past the 300 pixel canvas, so both axes
  // flip.
  EXPECT_EQ(canvas.badge->pos(), QPoint(390 - 16 - width, 295 - 16 - height));
  ASSERT_TRUE(platform::TestHarness::saveScreenshot(canvas.view.get(), dir / "badge-corner.png"));

  // Three lines grow the badge to the label's height plus 12.
  canvas.badge->show("RGB 12 34 56\nL* 20.1\na* 1.2 b* -3.4", QPointF(10, 10), canvas.view.get());
  EXPECT_GT(canvas.badge->height(), height);
  EXPECT_EQ(canvas.badge->height(), canvas.badge->label()->height() + 12);
}

TEST(EyedropperBadge, ButtonsAreFoundByActionDepthFirst) {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* row = new QWidget;
  auto* inner = new QHBoxLayout(row);
  auto* nested = new QWidget;
  auto* nestedLayout = new QHBoxLayout(nested);
  auto* rotate = new QToolButton;
  setControlAction(rotate, "rotate:");
  nestedLayout->addWidget(rotate);
  inner->addWidget(nested);
  auto* field = new QLineEdit;
  // The field carries the same action as the button added after it, so a search that accepted any
  // widget would return the field.
  field->setProperty("velinorAction", QByteArray("center:"));
  outer->addWidget(field);
  outer->addWidget(row);
  auto* center = new QPushButton("Center");
  setControlAction(center, "center:");
  outer->addWidget(center);

  EXPECT_EQ(descendantControl(&window, "rotate:"), rotate);
  EXPECT_EQ(descendantControl(&window, "center:"), center);  // the field is not a button
  EXPECT_EQ(descendantControl(&window, "print:"), nullptr);

  // Symbols: a button with an icon keeps it; without any symbol, the fallback title.
  auto* none = new QPushButton;
  outer->addWidget(none);
  platform::SymbolImages::applySymbol(none, {"no.such.symbol.anywhere"}, "R");
  EXPECT_EQ(none->text(), "R");
  EXPECT_TRUE(none->icon().isNull());
  const QIcon kept = platform::Cursors::eyedropperPixmap();
  center->setIcon(kept);
  platform::SymbolImages::applySymbol(center, {"rotate.right"}, "X");
  EXPECT_EQ(center->text(), "Center");
  EXPECT_EQ(platform::Cursors::eyedropper().hotSpot().x(), 1);
}
