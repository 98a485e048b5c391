#include "VelinorApp/CurveEditors/MultiCurveControl.hpp"
#include "VelinorApp/CurveEditors/ui/MultiCurveControlView.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::CGPoint;
using app::CurveSet;
using platform::TestHarness;

struct Owner : app::MultiCurveControlDelegate {
  std::vector<std::array<std::vector<double>, 3>> changes;
  std::vector<double> inputs, outputs;
  void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                  const std::vector<double>& c3) override {
    changes.push_back({c1, c2, c3});
  }
  void showInputValue(double value) override { inputs.push_back(value); }
  void showOutputValue(double value) override { outputs.push_back(value); }
};

// A 400 by 200 control whose redraws are counted; redraw() stands for the
// view's recompute.
struct Control : app::MultiCurveControl {
  int redraws = 0;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  Control() : MultiCurveControl(400, 200) { delegate = owner; }
  void redraw() { updateOutputCurve(); }
  void needsDisplay() override { ++redraws; }
};

TEST(CurveSet, RawValuesAndOrder) {
  EXPECT_EQ(app::curveSetFromRawValue(0), CurveSet::c1);
  EXPECT_EQ(app::curveSetFromRawValue(2), CurveSet::c3);
  EXPECT_FALSE(app::curveSetFromRawValue(3));
  EXPECT_FALSE(app::curveSetFromRawValue(-1));
  EXPECT_EQ(app::allCurveSets[1], CurveSet::c2);
}

TEST(MultiCurveControl, DefaultsAndTheFirstRedraw) {
  Control control;
  ASSERT_EQ(control.controlPointsC1.size(), 5u);
  EXPECT_EQ(control.controlPointsC1[1], (CGPoint{100, 200}));
  EXPECT_EQ(control.controlPointsC3.back(), (CGPoint{400, 0}));
  EXPECT_EQ(control.outputCurveC1, std::vector<double>(256, 100));
  EXPECT_TRUE(control.makeDefaultControlPoints(1, 50).empty());

  control.redraw();
  ASSERT_EQ(control.owner->changes.size(), 1u);
  // c1 flat at the top, the others at zero: all weight on c1.
  for (double v : control.outputCurveC1) EXPECT_NEAR(v, 1, 1e-9);
  EXPECT_EQ(control.owner->changes[0][0], std::vector<double>(256, 1.0));
  EXPECT_EQ(control.owner->changes[0][1], std::vector<double>(256, 0.0));
}

TEST(MultiCurveControl, TabWrapsBothWays) {
  Control control;
  for (int i = 0; i < 5; ++i) control.tabToPoint(false);
  EXPECT_EQ(control.currentIndex, 0);
  control.tabToPoint(true);
  EXPECT_EQ(control.currentIndex, 4);
  EXPECT_EQ(control.owner->inputs.back(), 100);
}

TEST(MultiCurveControl, MovingKeepsTheEndsAndTheGaps) {
  Control control;
  control.movePoint(0, {60, 50});  // the first point keeps x = 0
  EXPECT_EQ(control.controlPointsC1[0], (CGPoint{0, 50}));
  control.movePoint(4, {10, 500});  // the last keeps x = maxX, y is clamped
  EXPECT_EQ(control.controlPointsC1[4], (CGPoint{400, 200}));
  EXPECT_EQ(control.activePoint, (CGPoint{400, 200}));
  EXPECT_EQ(control.owner->outputs.back(), 100);

  control.movePoint(2, {390, 20});  // at most the next point's x - 5
  EXPECT_EQ(control.controlPointsC1[2].x, 295);
  control.movePoint(2, {-40, 20});  // at least the previous point's x + 5
  EXPECT_EQ(control.controlPointsC1[2].x, 105);

  // Neighbours 8 apart: the point sits at the previous x + 5.
  control.setActiveControlPoints({{0, 0}, {100, 0}, {104, 0}, {108, 0}, {400, 0}});
  control.movePoint(2, {104, 10});
  EXPECT_EQ(control.controlPointsC1[2].x, 105);
  control.movePoint(9, {1, 1});  // no such point
  EXPECT_EQ(control.controlPointsC1.size(), 5u);
}

TEST(MultiCurveControl, AddingPointsKeepsTheSetSortedAndSparse) {
  Control control;
  control.rightMouseUp({105, 195});  // within 10 of (100, 200)
  EXPECT_EQ(control.controlPointsC1.size(), 5u);

  control.rightMouseUp({150, 50});
  ASSERT_EQ(control.controlPointsC1.size(), 6u);
  EXPECT_EQ(control.controlPointsC1[2], (CGPoint{150, 50}));
  EXPECT_EQ(control.currentIndex, 2);

  // 0.5 to the right of an existing point: dropped, selection unchanged.
  control.rightMouseUp({150.5, 120});
  EXPECT_EQ(control.controlPointsC1.size(), 6u);
  EXPECT_EQ(control.currentIndex, 2);
  // 0.5 to the left of the interior point at 200: the new point stays and the old one goes.
  control.rightMouseUp({199.5, 80});
  ASSERT_EQ(control.controlPointsC1.size(), 6u);
  EXPECT_EQ(control.controlPointsC1[3], (CGPoint{199.5, 80}));
  EXPECT_EQ(control.currentIndex, 3);

  for (double x : {20.0, 40.0, 60.0}) control.rightMouseUp({x, 100});
  EXPECT_EQ(control.controlPointsC1.size(), 9u);
  control.rightMouseUp({350, 100});  // a tenth point
  EXPECT_EQ(control.controlPointsC1.size(), 9u);
}

TEST(MultiCurveControl, DeletingSparesTheEndsAndTwoPoints) {
  Control control;
  control.currentIndex = 4;
  control.deleteActivePoint();
  EXPECT_EQ(control.controlPointsC1.size(), 5u);
  control.currentIndex = 3;
  control.deleteActivePoint();
  EXPECT_EQ(control.controlPointsC1.size(), 4u);
  EXPECT_EQ(control.currentIndex, 3);  // now the last point
  EXPECT_EQ(control.activePoint, (CGPoint{400, 200}));
  control.deletePoint(1);
  control.deletePoint(1);
  EXPECT_EQ(control.controlPointsC1.size(), 2u);
  control.deletePoint(1);
  EXPECT_EQ(control.controlPointsC1.size(), 2u);

  // Two points: the output is the straight line the view draws.
  control.movePoint(0, {0, 0});
  control.redraw();
  ASSERT_EQ(control.outputCurveC1.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR(control.outputCurveC1[i], i / 256.0, 1e-12);
}

TEST(MultiCurveControl, ReleaseInsideMovesAndOutsideDeletes) {
  Control control;
  control.mouseDown({300, 150});  // nothing there: the selection stays on the first point
  EXPECT_EQ(control.currentIndex, 0);
  control.mouseDown({202, 197});
  EXPECT_EQ(control.currentIndex, 2);
  control.mouseDragged({230, -50});
  EXPECT_EQ(control.controlPointsC1[2], (CGPoint{230, 0}));
  control.mouseUp({240, 60});  // a release inside moves there
  EXPECT_EQ(control.controlPointsC1[2], (CGPoint{240, 60}));
  control.mouseUp({240, 260});
  EXPECT_EQ(control.controlPointsC1.size(), 4u);
  // With the first point active a release outside deletes nothing.
  control.mouseDown({0, 200});
  control.mouseDragged({0, 120});
  control.mouseUp({-30, 120});
  EXPECT_EQ(control.controlPointsC1.size(), 4u);
  EXPECT_EQ(control.controlPointsC1[0], (CGPoint{0, 120}));
}

TEST(MultiCurveControl, TypedFractionsAreClampedAndEndsKeepTheirInput) {
  Control control;
  control.currentIndex = 2;
  control.setActivePointInput(1.5);
  EXPECT_EQ(control.controlPointsC1[2].x, 295);
  control.setActivePointInput(std::nan(""));
  EXPECT_EQ(control.controlPointsC1[2].x, 105);
  control.currentIndex = 0;
  control.setActivePointInput(0.5);
  EXPECT_EQ(control.controlPointsC1[0].x, 0);
  control.setActivePointOutput(-2);
  EXPECT_EQ(control.controlPointsC1[0].y, 0);
  EXPECT_EQ(control.owner->outputs.back(), 0);
  EXPECT_EQ(control.activePointFraction(), std::make_pair(0.0, 0.0));
  control.currentIndex = 7;
  EXPECT_FALSE(control.activePointFraction());
  // None of these report curves: the redraw does.
  EXPECT_TRUE(control.owner->changes.empty());
}

TEST(MultiCurveControl, ScaleAllMovesTheWholeSetAndGivesAFlatCurve) {
  Control control;
  control.scaleAll = true;
  control.currentIndex = 3;
  control.setActivePointOutput(0.25);
  for (const auto& p : control.controlPointsC1) EXPECT_EQ(p.y, 50);
  control.mouseDragged({10, 150});
  for (const auto& p : control.controlPointsC1) EXPECT_EQ(p.y, 150);
  EXPECT_EQ(control.controlPointsC1[3].x, 300);
  control.redraw();
  EXPECT_EQ(control.outputCurveC1, std::vector<double>(256, 0.75));
}

TEST(MultiCurveControl, WeightsNormaliseUnlessAdditive) {
  Control control;
  control.outputCurveC1.assign(256, 0.5);
  control.outputCurveC2.assign(256, 0.25);
  control.outputCurveC3.assign(256, 0.25);
  control.outputCurveC1[7] = control.outputCurveC2[7] = control.outputCurveC3[7] = 0;
  const auto weights = control.normalizedWeights();
  EXPECT_EQ(weights[0][0], 0.5);
  EXPECT_EQ(weights[1][0], 0.25);
  EXPECT_EQ(weights[0][7], 1);
  EXPECT_EQ(weights[1][7], 0);
  EXPECT_EQ(weights[2][7], 0);

  control.additiveMode = true;
  control.reportCurves();
  EXPECT_EQ(control.owner->changes.back()[0], control.outputCurveC1);
}

TEST(MultiCurveControl, SelectResetAndFlattenReportBeforeTheRedraw) {
  Control control;
  control.redraw();
  control.selectCurveSet(CurveSet::c2);
  EXPECT_EQ(control.activePoint, (CGPoint{0, 0}));
  EXPECT_EQ(control.owner->changes.size(), 2u);
  control.currentIndex = 2;
  control.setActivePointOutput(0.5);
  control.flattenActiveCurve();
  for (const auto& p : control.controlPointsC2) EXPECT_EQ(p.y, 100);
  EXPECT_EQ(control.owner->changes.size(), 3u);
  control.redraw();
  EXPECT_NEAR(control.outputCurveC2[100], 0.5, 1e-9);
  // c1 at 1, c2 at 0.5: c1's share is 1 / 1.5.
  EXPECT_NEAR(control.owner->changes.back()[0][100], 1 / 1.5, 1e-9);

  // A set that is not active gets its points, its curve waits for its next redraw.
  control.resetCurveSet(CurveSet::c1);
  control.selectCurveSet(CurveSet::c2);
  control.resetCurveSet(CurveSet::c2);
  EXPECT_EQ(control.controlPointsC2[2].y, 0);
  EXPECT_NEAR(control.outputCurveC2[100], 0.5, 1e-9);
  control.redraw();
  EXPECT_EQ(control.outputCurveC2, std::vector<double>(256, 0.0));
}

// The view: defaults laid out for its size at first show, one report per
// event-loop turn, the real mouse and keys.
TEST(MultiCurveControlView, DragsReportOncePerTurnThroughTheRealView) {
  app::MultiCurveControlView view;
  auto owner = std::make_shared<Owner>();
  view.delegate = owner;
  view.resize(480, 240);
  view.selectCurveSet(CurveSet::c1);  // the owner's set-up, before a layout sized the view
  view.show();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return owner->changes.size() >= 2; }));
  EXPECT_EQ(view.controlPointsC1[4], (CGPoint{480, 240}));
  EXPECT_EQ(view.controlPointsC2[4], (CGPoint{480, 0}));
  EXPECT_EQ(view.activePoint, (CGPoint{0, 240}));
  const auto widget = [&](CGPoint p) { return view.widgetPoint(p); };
  // Within a pixel: the widget draws the bounds a little smaller than itself.
  const auto near = [](CGPoint a, CGPoint b) { return std::fabs(a.x - b.x) <= 1.1 && std::fabs(a.y - b.y) <= 1.1; };

  view.selectCurveSet(CurveSet::c2);
  TestHarness::waitUntil([&] { return owner->changes.size() >= 3; });
  const auto before = owner->changes.size();
  TestHarness::mouse(&view, TestHarness::MouseStep::press, widget({240, 2}));
  TestHarness::mouse(&view, TestHarness::MouseStep::move, widget({250, 100}));
  TestHarness::mouse(&view, TestHarness::MouseStep::move, widget({260, 120}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return owner->changes.size() > before; }));
  TestHarness::pump();
  EXPECT_EQ(owner->changes.size(), before + 1);
  EXPECT_TRUE(near(view.controlPointsC2[2], {260, 120}));
  EXPECT_GT(owner->changes.back()[1][140], 0.2);
  TestHarness::mouse(&view, TestHarness::MouseStep::release, widget({260, 120}));

  TestHarness::rightClickAt(&view, widget({400, 40}).toPoint());
  EXPECT_EQ(view.controlPointsC2.size(), 6u);
  TestHarness::pressKey(&view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_TRUE(near(view.controlPointsC2[std::size_t(view.currentIndex)], {400, 50}));
  TestHarness::pressKey(&view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(view.currentIndex, 3);  // Shift-Tab reaches the view, not the focus chain
  TestHarness::pressKey(&view, Qt::Key_Backspace);
  EXPECT_EQ(view.controlPointsC2.size(), 5u);
  TestHarness::pump();
  EXPECT_TRUE(curveeditors_test::screenshot(&view, "three-curve-control"));
}

}  // namespace
