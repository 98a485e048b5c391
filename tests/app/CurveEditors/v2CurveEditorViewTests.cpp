#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

namespace {

using platform::TestHarness;
using Step = TestHarness::MouseStep;

struct Dialog : app::ManualCurveEditorDelegate {
  std::vector<QPointF> moves;
  void curveEditorDidMovePoint(double x, double y) override { moves.emplace_back(x, y); }
};

// A 200 by 200 view; its own notification center records the broadcasts.
struct Rig {
  platform::NotificationCenter center;
  app::v2CurveEditorView view{nullptr, &center};
  std::shared_ptr<Dialog> dialog = std::make_shared<Dialog>();
  std::vector<std::vector<double>> posted;
  platform::NotificationCenter::ObserverToken token;
  Rig() {
    token = center.addObserver(app::v2CurveEditorView::notificationName, [this](const platform::Notification& n) {
      posted.push_back(std::any_cast<std::vector<double>>(n.object));
    });
    view.delegate = dialog;
    view.resize(200, 200);
    view.show();
    TestHarness::waitUntil([&] { return !posted.empty(); });
  }
  QPointF widget(QPointF yUp) const { return {yUp.x(), 200 - yUp.y()}; }
  void settle() {
    const auto before = posted.size();
    TestHarness::waitUntil([&] { return posted.size() > before; }, std::chrono::milliseconds(500));
  }
};

TEST(v2CurveEditorView, StartsOnTheDiagonalAndBroadcastsItsCurve) {
  Rig rig;
  ASSERT_EQ(rig.posted.size(), 1u);
  ASSERT_EQ(rig.view.curveControlPoints.size(), 5u);
  const auto& out = rig.posted[0];
  ASSERT_EQ(out.size(), 256u);
  EXPECT_NEAR(out[0], 0, 1e-6);
  EXPECT_NEAR(out[128], 50, 0.5);
  EXPECT_NEAR(out[255], 100.0 * 255 / 256, 0.5);
  EXPECT_EQ(rig.view.outputCurveArray, out);
  EXPECT_TRUE(curveeditors_test::screenshot(&rig.view, "manual-curve"));
}

TEST(v2CurveEditorView, DragsPostOncePerTurnAndKeepTheEnds) {
  Rig rig;
  // The middle point (100, 100), dragged beyond the right edge: the dialog
  // hears the limited x first, then the pointer itself.
  TestHarness::mouse(&rig.view, Step::press, rig.widget(QPointF(105, 105)));
  EXPECT_EQ(rig.view.currentIndex, 2);
  TestHarness::mouse(&rig.view, Step::move, rig.widget(QPointF(120, 130)));
  TestHarness::mouse(&rig.view, Step::move, rig.widget(QPointF(260, 130)));
  ASSERT_GE(rig.dialog->moves.size(), 2u);
  EXPECT_EQ(rig.dialog->moves[rig.dialog->moves.size() - 2], QPointF(200, 130));
  EXPECT_EQ(rig.dialog->moves.back(), QPointF(260, 130));
  rig.settle();
  EXPECT_EQ(rig.posted.size(), 2u);  // two moves, one broadcast
  TestHarness::mouse(&rig.view, Step::release, rig.widget(QPointF(260, 130)));
  EXPECT_EQ(rig.view.curveControlPoints.size(), 4u);  // an inner point released outside goes

  // The first point dragged out stays where the drag put it.
  TestHarness::dragMouse(&rig.view, rig.widget(QPointF(2, 2)).toPoint(), rig.widget(QPointF(-20, 5)).toPoint());
  EXPECT_EQ(rig.view.curveControlPoints.size(), 4u);
  EXPECT_EQ(rig.view.curveControlPoints.front(), QPointF(-20, 5));

  // Right-button releases insert in x order; an x already there changes nothing.
  const auto before = rig.view.curveControlPoints;
  TestHarness::rightClickAt(&rig.view, rig.widget(QPointF(before[1].x(), 30)).toPoint());
  EXPECT_EQ(rig.view.curveControlPoints, before);
  TestHarness::rightClickAt(&rig.view, rig.widget(QPointF(80, 30)).toPoint());
  EXPECT_EQ(rig.view.curveControlPoints.size(), 5u);
  EXPECT_EQ(rig.view.curveControlPoints[2], QPointF(80, 30));
}

TEST(v2CurveEditorView, KeysAndTooFewPoints) {
  Rig rig;
  rig.view.currentIndex = 0;
  TestHarness::pressKey(&rig.view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(rig.view.currentIndex, 4);
  TestHarness::pressKey(&rig.view, Qt::Key_Tab);
  EXPECT_EQ(rig.view.currentIndex, 0);
  TestHarness::pressKey(&rig.view, Qt::Key_Tab);
  TestHarness::pressKey(&rig.view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(rig.view.curveControlPoints[1], QPointF(50, 60));
  rig.settle();
  const auto last = rig.view.outputCurveArray;
  const auto posts = rig.posted.size();

  // Down to two points: the last curve stays and nothing is posted.
  for (int i = 0; i < 3; ++i) TestHarness::pressKey(&rig.view, Qt::Key_Delete);
  EXPECT_EQ(rig.view.curveControlPoints.size(), 2u);
  TestHarness::pump();  // the turn on which a recomputation would run
  TestHarness::pump();
  EXPECT_EQ(rig.posted.size(), posts);
  EXPECT_EQ(rig.view.outputCurveArray, last);
}

}  // namespace
