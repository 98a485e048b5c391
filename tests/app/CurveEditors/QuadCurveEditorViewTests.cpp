/*
 * Tests the point editor for one ink channel with real mouse and key events. load() thins a
 * 256-value channel to control points in view coordinates, with y up, and commitEdits() turns the
 * points back into channel steps and ink values. In between, the tests read and write
 * inputCurveValues directly, while editingCurrentPoint says which point the mouse and the keys act
 * on. Points are laid out for the size the view has when load() runs, so a resize is followed by a
 * new load() wherever positions matter.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace {

using platform::TestHarness;
using Step = TestHarness::MouseStep;

// 257 * 255 = 65535, so the ramp reaches full scale and step i has the exact value 257 * i.
std::vector<double> ramp() {
  std::vector<double> channel(256);
  for (int i = 0; i < 256; ++i) channel[std::size_t(i)] = 257.0 * i;
  return channel;
}

// A view 255 wide and 100 high; widget points are y-down.
struct Editor {
  app::QuadCurveEditorView view;
  // The size comes before load(). At a width of 255 one step of the channel is one unit of x, and
  // 65535 becomes the height, 100.
  Editor() {
    view.resize(255, 100);
    view.inputCurveValues = view.load(ramp());
    view.originalCurveValues = view.inputCurveValues;
  }
  // Flips y with the view's present height, so a y of 20 in a view 100 high becomes 80. Call it
  // after a resize, not before.
  QPointF widget(QPointF yUp) const { return {yUp.x(), view.height() - yUp.y()}; }
  void click(QPointF yUp) {
    TestHarness::mouse(&view, Step::press, widget(yUp));
    TestHarness::mouse(&view, Step::release, widget(yUp));
  }
};

TEST(QuadCurveEditorView, LoadsEveryTwelfthStepAndCommitsBack) {
  Editor e;
  const auto& points = e.view.inputCurveValues;
  // Steps 0, 12 and so on up to 252 make 22 points, and the last step, 255, is added as the 23rd.
  ASSERT_EQ(points.size(), 23u);
  EXPECT_EQ(points.front(), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(points[21].x(), 252);
  EXPECT_DOUBLE_EQ(points[22].x(), 255);
  EXPECT_DOUBLE_EQ(points[22].y(), 100);
  e.view.commitEdits();
  ASSERT_EQ(e.view.outputCurveXs.size(), 23u);
  // The loop stops before the last point, which lies 3 steps after its neighbour and not 12, so
  // its x is checked on its own.
  for (std::size_t k = 0; k < 22; ++k) {
    EXPECT_NEAR(e.view.outputCurveXs[k], 12.0 * k, 1e-9);
    EXPECT_NEAR(e.view.outputCurveYs[k], 257.0 * 12 * k, 1e-6);
  }
  EXPECT_NEAR(e.view.outputCurveXs[22], 255, 1e-9);
}

TEST(QuadCurveEditorView, MouseSelectsMovesAddsAndRemovesPoints) {
  Editor e;
  // Points 24 apart, so only one is within reach.
  e.view.resize(510, 200);
  e.view.inputCurveValues = e.view.load(ramp());
  const QPointF p5 = e.view.inputCurveValues[5];
  // An offset of (5, 5) is about 7.1 away, inside the reach of 10. The press only selects the
  // point.
  TestHarness::mouse(&e.view, Step::press, e.widget(p5 + QPointF(5, 5)));
  EXPECT_EQ(e.view.editingCurrentPoint, 5);
  TestHarness::mouse(&e.view, Step::release, e.widget(p5 + QPointF(5, 5)));
  EXPECT_EQ(e.view.inputCurveValues[5], p5 + QPointF(5, 5));  // the release puts it there

  // Exactly 10 from point 8 and 14 from point 9, so nothing is hit and the selection falls back to
  // the first point.
  TestHarness::mouse(&e.view, Step::press, e.widget(e.view.inputCurveValues[8] + QPointF(10, 0)));
  EXPECT_EQ(e.view.editingCurrentPoint, 0);  // strictly below 10 only
  TestHarness::mouse(&e.view, Step::release, QPointF(-5, 50));  // outside: the first point goes
  EXPECT_EQ(e.view.inputCurveValues.size(), 22u);

  // Two in reach: the later wins.
  e.view.inputCurveValues = {QPointF(0, 0), QPointF(50, 50), QPointF(55, 52), QPointF(255, 100)};
  // The press is about 2.2 from point 1 and 3.2 from point 2, so the order in the list decides and
  // not the distance.
  TestHarness::mouse(&e.view, Step::press, e.widget(QPointF(52, 51)));
  EXPECT_EQ(e.view.editingCurrentPoint, 2);
  TestHarness::mouse(&e.view, Step::move, e.widget(QPointF(60, 70)));
  EXPECT_EQ(e.view.inputCurveValues[2], QPointF(60, 70));
  TestHarness::mouse(&e.view, Step::release, e.widget(QPointF(60, 70)));

  // A right-button release inserts in x order; a repeated x keeps one point.
  TestHarness::rightClickAt(&e.view, e.widget(QPointF(100, 20)).toPoint());
  // x = 100 belongs between 60 and 255, which makes the new point number 3.
  ASSERT_EQ(e.view.inputCurveValues.size(), 5u);
  EXPECT_EQ(e.view.inputCurveValues[3], QPointF(100, 20));
  TestHarness::rightClickAt(&e.view, e.widget(QPointF(100, 40)).toPoint());
  EXPECT_EQ(e.view.inputCurveValues.size(), 5u);

  // Dragged out of the view and released there: deleted.
  TestHarness::dragMouse(&e.view, e.widget(QPointF(100, 20)).toPoint(), QPoint(600, 50));
  EXPECT_EQ(e.view.inputCurveValues.size(), 4u);
}

TEST(QuadCurveEditorView, KeysStepThroughAndNudgePoints) {
  Editor e;
  e.view.editingCurrentPoint = 0;
  // Stepping wraps at both ends: back from 0 to the last point, 22, and forward from there to 0.
  TestHarness::pressKey(&e.view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(e.view.editingCurrentPoint, 22);
  TestHarness::pressKey(&e.view, Qt::Key_Tab);
  EXPECT_EQ(e.view.editingCurrentPoint, 0);
  TestHarness::pressKey(&e.view, Qt::Key_Tab);
  EXPECT_EQ(e.view.activePoint, e.view.inputCurveValues[1]);
  const QPointF start = e.view.inputCurveValues[1];
  // With Shift an arrow key moves the point by 10, without it by 1. Right 10 and up 1, then left 1
  // and down 10, add up to (9, -9).
  TestHarness::pressKey(&e.view, Qt::Key_Right, Qt::ShiftModifier);
  TestHarness::pressKey(&e.view, Qt::Key_Up);
  EXPECT_EQ(e.view.inputCurveValues[1], start + QPointF(10, 1));
  TestHarness::pressKey(&e.view, Qt::Key_Left);
  TestHarness::pressKey(&e.view, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(e.view.inputCurveValues[1], start + QPointF(9, -9));
  TestHarness::pressKey(&e.view, Qt::Key_Backspace);
  EXPECT_EQ(e.view.inputCurveValues.size(), 22u);
  // The index stays at 1 after the deletion, so the point that followed is now the active one and
  // a second delete key removes that one.
  EXPECT_EQ(e.view.activePoint, e.view.inputCurveValues[1]);
  TestHarness::pressKey(&e.view, Qt::Key_Delete);
  EXPECT_EQ(e.view.inputCurveValues.size(), 21u);

  // With no points there is nothing to step to, delete or move, and the keys must leave the list
  // empty.
  e.view.inputCurveValues.clear();
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Delete, Qt::Key_Up}) TestHarness::pressKey(&e.view, key);
  EXPECT_TRUE(e.view.inputCurveValues.empty());
}

TEST(QuadCurveEditorView, SmoothingThinsAndZeroingFlattens) {
  Editor e;
  e.view.smoothControlPoints();
  // The counts fit keeping every other point from the first: 23 leave 12 and 12 leave 6. The last
  // point kept ends at x = 255 even when the old end point was dropped.
  ASSERT_EQ(e.view.inputCurveValues.size(), 12u);
  EXPECT_DOUBLE_EQ(e.view.inputCurveValues.back().x(), 255);
  e.view.smoothControlPoints();
  ASSERT_EQ(e.view.inputCurveValues.size(), 6u);
  EXPECT_DOUBLE_EQ(e.view.inputCurveValues.back().x(), 255);
  e.view.inputCurveValues = {QPointF(0, 30), QPointF(100, 60)};
  e.view.smoothControlPoints();
  // Of two points only the first is kept. Its y of 30 stays, and its x moves to the right edge.
  EXPECT_EQ(e.view.inputCurveValues, std::vector<QPointF>{QPointF(255, 30)});

  e.view.showOriginalCurve = true;
  e.view.inputCurveValues = e.view.load(ramp());
  e.view.inputCurveValues[10].ry() += 20;
  e.view.lineColor = Qt::darkCyan;
  e.view.resize(400, 300);
  // Both curves are loaded again for the new size, and one point is then raised so that the edited
  // line parts from the original in the picture.
  e.view.originalCurveValues = e.view.load(ramp());
  e.view.inputCurveValues = e.view.load(ramp());
  e.view.inputCurveValues[10].ry() += 60;
  EXPECT_TRUE(curveeditors_test::screenshot(&e.view, "quad-curve-editor"));

  e.view.zeroControlPoints();
  e.view.commitEdits();
  // Zeroing leaves just the two ends of the channel, both without ink.
  EXPECT_EQ(e.view.outputCurveXs, (std::vector<double>{0, 255}));
  EXPECT_EQ(e.view.outputCurveYs, (std::vector<double>{0, 0}));

  e.view.inputCurveValues.clear();
  QImage picture(e.view.size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so a
  // transparent pixel in the middle shows that an empty curve paints nothing.
  e.view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(picture.pixelColor(200, 150).alpha(), 0);
}

}  // namespace
