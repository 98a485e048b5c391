#include "VelinorApp/Negatives/ToneCurveEditorModel.hpp"
#include "VelinorApp/Negatives/ui/ToneCurveEditorView.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using app::Point;
using app::ToneCurveEditorModel;
using platform::TestHarness;

const app::Rect bounds{0, 0, 224, 224};  // plot 200 × 200 from (12, 12)

Point at(double u, double v) { return {12 + 200 * u, 12 + 200 * v}; }

void expectPoints(const std::vector<Point>& got, const std::vector<Point>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << i;
  }
}

const std::vector<Point> diagonal{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}};

TEST(ToneCurveEditorModel, StartsOnTheDiagonalAndSetPointsKeepsFivePointsWithFixedEnds) {
  ToneCurveEditorModel model;
  expectPoints(model.points(), diagonal);
  EXPECT_TRUE(model.isIdentity());
  int calls = 0;
  model.onChange = [&](const std::vector<Point>&) { ++calls; };

  const struct {
    std::optional<std::vector<Point>> given;
    std::vector<Point> expected;
  } cases[] = {
      {std::nullopt, diagonal},
      {std::vector<Point>{{0, 0}, {0.3, 0.5}, {0.6, 0.7}, {1, 1}}, diagonal},
      {std::vector<Point>(6, Point{0.5, 0.5}), diagonal},
      // Out of order, out of range, ends not at 0 and 1.
      {std::vector<Point>{{0.8, 1.4}, {0.2, 0.1}, {-0.3, 0.2}, {0.5, -2}, {0.9, 0.95}},
       {{0, 0.2}, {0.2, 0.1}, {0.5, 0}, {0.8, 1}, {1, 0.95}}},
  };
  for (const auto& c : cases) {
    model.selectedIndex = 2;
    model.setPoints(c.given);
    expectPoints(model.points(), c.expected);
    EXPECT_EQ(model.selectedIndex, 2);  // the selection stays
  }
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(model.isIdentity());
}

TEST(ToneCurveEditorModel, PressSelectsNearPointsOnlyAndDragsKeepTheirGap) {
  ToneCurveEditorModel model;
  std::vector<std::vector<Point>> changes;
  std::vector<std::optional<int>> selections;
  model.onChange = [&](const std::vector<Point>& p) { changes.push_back(p); };
  model.onSelectionChange = [&](std::optional<int> i) { selections.push_back(i); };

  // 24 points from the nearest point: nothing.
  EXPECT_FALSE(model.mouseDown({at(0.5, 0.5).x + 24, at(0.5, 0.5).y}, bounds));
  EXPECT_FALSE(model.selectedIndex);
  EXPECT_TRUE(changes.empty());

  // A press without a move jumps to the click and reports at press and release.
  ASSERT_TRUE(model.mouseDown({at(0.5, 0.5).x + 10, at(0.5, 0.5).y + 10}, bounds));
  EXPECT_EQ(model.selectedIndex, 2);
  EXPECT_EQ(selections, (std::vector<std::optional<int>>{2}));
  model.mouseUp();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_NEAR(changes[0][2].x, 0.55, 1e-9);
  EXPECT_NEAR(changes[0][2].y, 0.55, 1e-9);

  // Dragged past its right neighbour it stops 0.02 before it.
  changes.clear();
  ASSERT_TRUE(model.mouseDown(at(0.55, 0.55), bounds));
  model.mouseDragged(at(0.95, 0.6), bounds);
  model.mouseUp();
  EXPECT_NEAR(model.xs[2], 0.73, 1e-9);
  EXPECT_NEAR(model.ys[2], 0.6, 1e-9);
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_EQ(selections.size(), 1u);  // the same point again is no new selection

  // An end point moves only up and down.
  ASSERT_TRUE(model.mouseDown(at(1, 1), bounds));
  model.mouseDragged(at(0.6, 0.8), bounds);
  model.mouseUp();
  EXPECT_EQ(model.xs[4], 1);
  EXPECT_NEAR(model.ys[4], 0.8, 1e-9);
  EXPECT_EQ(selections.back(), 4);

  // Typed values follow the same rule; non-finite ones are ignored.
  model.setSelectedValue(0.1, 1.7);
  EXPECT_EQ(model.xs[4], 1);
  EXPECT_EQ(model.ys[4], 1);
  model.selectedIndex = 1;
  model.setSelectedValue(0.9, NAN);
  EXPECT_NEAR(model.xs[1], model.xs[2] - 0.02, 1e-9);
  EXPECT_NEAR(model.ys[1], 0.25, 1e-9);
}

TEST(ToneCurveEditorModel, ATinyViewMapsEveryDragToTheOrigin) {
  ToneCurveEditorModel model;
  const app::Rect tiny{0, 0, 20, 60};
  ASSERT_TRUE(model.mouseDown({10, 30}, tiny));  // the middle point is drawn at (10, 30)
  model.mouseDragged({18, 50}, tiny);
  EXPECT_NEAR(model.xs[2], 0.27, 1e-9);  // (0, 0), kept 0.02 right of its left neighbour
  EXPECT_EQ(model.ys[2], 0);
}

TEST(ToneCurveEditorView, DrawsTheCurveAndDragsThroughTheMouse) {
  app::ToneCurveEditorView view;
  view.resize(224, 224);
  view.show();
  int changes = 0;
  view.model().onChange = [&](const std::vector<Point>&) { ++changes; };
  const QPointF from = view.widgetPoint(at(0.25, 0.25));
  const QPointF to = view.widgetPoint(at(0.25, 0.6));
  TestHarness::dragMouse(&view, from.toPoint(), to.toPoint(), 3);
  EXPECT_EQ(changes, 5);  // press, three moves, release
  EXPECT_NEAR(view.points()[1].y, 0.6, 0.01);
  EXPECT_EQ(view.model().selectedIndex, 1);

  QImage picture(view.size(), QImage::Format_ARGB32);
  view.render(&picture);
  // The selected point is filled blue; the corner of the plot is the background.
  const QColor selected = picture.pixelColor(view.widgetPoint(at(0.25, 0.6)).toPoint());
  EXPECT_GT(selected.blue(), 200);
  EXPECT_LT(selected.red(), 80);
  EXPECT_TRUE(curveeditors_test::screenshot(&view, "tone-curve-editor"));
}

}  // namespace
