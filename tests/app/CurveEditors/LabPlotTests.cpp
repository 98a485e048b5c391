/*
 * Exercises an editable plot of Lab measurements, first as a bare model and then as a real widget.
 * A press picks the point nearest in x, and later drags, nudges or deletes change the lightness of
 * that picked point. Edits reach the delegate as the full list of values with a flag for end
 * points, while picks arrive as highlighted indices. Coordinates have y pointing up with a margin
 * of 20 on each side, so the expected values follow from the plot height.
 */
#include "VelinorApp/CurveEditors/LabPlot.hpp"
#include "VelinorApp/CurveEditors/ui/FWLabView.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app::CGPoint;
using shared::CIELab;
using platform::TestHarness;

struct Owner : app::FWLabViewDelegate {
  std::vector<std::pair<std::vector<CIELab>, bool>> edits;
  std::vector<int> highlights;
  void labViewDidEditMeasurements(const std::vector<CIELab>& values, bool endPointChanged) override {
    edits.emplace_back(values, endPointChanged);
  }
  void labViewDidHighlightPoint(int index) override { highlights.push_back(index); }
};

// A 240 by 240 plot (a 200 by 200 plot area) of five measured points at
// view x 20, 70, 120, 170, 220.
struct Plot : app::LabPlot {
  // Held here so that the delegate lives as long as the plot, whatever kind of reference the base
  // keeps.
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  // Calls made while the constructor runs may count as well, so tests compare with an earlier
  // reading and not with zero.
  int redraws = 0;
  Plot() {
    delegate = owner;
    setBounds(240, 240);
    setLabMeasurements({{95, 1, 2}, {70, 2, 4}, {50, 3, 6}, {30, 4, 8}, {10, 5, 10}});
  }
  void needsDisplay() override { ++redraws; }
};

TEST(LabPlot, PairsAndSeries) {
  // Five values are spread over 0 to 100, so the spacing is 100 / 4 = 25.
  const auto pairs = app::makeLabValuePairs({CIELab(1, 0, 0), CIELab(2, 0, 0), CIELab(3, 0, 0), CIELab(4, 0, 0),
                                             CIELab(5, 0, 0)});
  std::vector<double> xs;
  for (const auto& p : pairs) xs.push_back(p.x);
  EXPECT_EQ(xs, (std::vector<double>{0, 25, 50, 75, 100}));
  EXPECT_EQ(app::labMeasurements(pairs)[3].L, 4);
  EXPECT_EQ(app::makeLabValuePairs({CIELab(5, 0, 0)})[0].x, 0);  // one value: no spacing to divide by

  Plot plot;
  plot.smoothedLab = app::makeLabValuePairs({CIELab(1, 0, 0)});
  plot.setLabMeasurements({CIELab(9, 0, 0), CIELab(8, 0, 0)});
  EXPECT_EQ(plot.smoothedLab.size(), 1u);  // a smoothed series stays
  EXPECT_EQ(plot.ogLabArray.size(), 2u);
  const int before = plot.redraws;
  // Unlike setLabMeasurements, this replaces the smoothed series too: its size goes from 1 to 2,
  // for a single redraw.
  plot.replaceLabMeasurements({CIELab(9, 0, 0), CIELab(8, 0, 0)});
  EXPECT_EQ(plot.smoothedLab.size(), 2u);
  EXPECT_EQ(plot.redraws, before + 1);

  // Geometry: L* up the left scale, a* and b* about the middle, zoomed tenfold.
  EXPECT_EQ(plot.lightnessY(50), 120);
  EXPECT_EQ(plot.opponentY(-100), 20);
  // Zero sits at y 120. Unzoomed, -100 lies 100 below it, at 20; zoomed, 10 counts as 100 and lies
  // at 220.
  plot.abZoom = true;
  EXPECT_EQ(plot.opponentY(10), 220);
}

TEST(LabPlot, ClicksPickTheNearestPoint) {
  // (click x, chosen index, highlighted at the point)
  const struct {
    // 95 is exactly halfway between the points at 70 and 120, and the tie goes to the later one,
    // index 2. 5 and 230 fall in the margins, yet still choose an end point.
    double x;
    int index;
    bool atPoint;
  } cases[] = {{5, 0, false}, {230, 4, false}, {95, 2, true}, {80, 1, true}, {120, 2, true}};
  for (const auto& c : cases) {
    Plot plot;
    // y 300 is above the 240 high view, which shows that the choice rests on x alone.
    plot.mouseDown({c.x, 300});
    EXPECT_EQ(plot.editingCurrentPoint, c.index) << c.x;
    if (c.atPoint) {
      EXPECT_EQ(plot.highlightedPoint, plot.position(plot.labArray[std::size_t(c.index)])) << c.x;
      EXPECT_EQ(plot.owner->highlights, std::vector<int>{c.index}) << c.x;
    } else {
      EXPECT_EQ(plot.highlightedPoint, (CGPoint{c.x, 300})) << c.x;  // the margins leave the click
      EXPECT_TRUE(plot.owner->highlights.empty()) << c.x;
    }
  }
  Plot empty;
  empty.labArray.clear();
  // With no points the answer is still 0, which is not a valid index then, so a caller has to
  // check for an empty array before using it.
  EXPECT_EQ(empty.selectNearestPoint(100), 0);
}

TEST(LabPlot, DragsEditLightnessAndReportEndPoints) {
  Plot plot;
  plot.mouseDown({70, 100});
  // y 170 is 150 above the bottom of the plot area, and 150 / 200 * 100 gives L* 75. Only the
  // lightness follows the drag; a* keeps its 2.
  plot.mouseDragged({70, 170});
  ASSERT_EQ(plot.owner->edits.size(), 1u);
  EXPECT_EQ(plot.labArray[1].y.L, 75);
  EXPECT_EQ(plot.labArray[1].y.a, 2);
  EXPECT_FALSE(plot.owner->edits[0].second);
  EXPECT_EQ(plot.owner->edits[0].first[1].L, 75);

  // The last point: an end-point edit. A drag into the margins stays within 0 ... 100.
  plot.mouseDown({220, 100});
  // y 10 is below the plot area but still inside the view, so the value is held at 0; 235 is
  // likewise held at 100.
  plot.mouseDragged({220, 10});
  EXPECT_EQ(plot.labArray[4].y.L, 0);
  EXPECT_FALSE(std::isnan(*CIELab::logD(plot.labArray[4].y)));  // L* 0 is an infinite density, not NaN
  EXPECT_TRUE(plot.owner->edits.back().second);
  plot.mouseDragged({220, 235});
  EXPECT_EQ(plot.labArray[4].y.L, 100);

  // Above the view: an interior point takes its neighbours' average; an end point nothing.
  plot.mouseDown({120, 100});
  plot.mouseDragged({120, 260});
  // The left neighbour was dragged from 70 to 75 above, so the average is 52.5. Just L* is
  // averaged; b* stays the point's own 6.
  EXPECT_EQ(plot.labArray[2].y.L, (75 + 30) / 2.0);
  EXPECT_EQ(plot.labArray[2].y.b, 6);
  EXPECT_EQ(plot.highlightedPoint, plot.position(plot.labArray[2]));
  const auto edits = plot.owner->edits.size();
  plot.mouseDown({20, 100});
  // Leaving by the bottom counts as outside too. Clamping would have given 0, but the first point
  // has just one neighbour, so it keeps 95 and no edit is reported.
  plot.mouseDragged({20, -5});
  EXPECT_EQ(plot.owner->edits.size(), edits);
  EXPECT_EQ(plot.labArray[0].y.L, 95);
}

TEST(LabPlot, KeysStepAndReset) {
  Plot plot;
  // True steps backward, landing on the last point; false steps forward, wrapping from 4 to 0 and
  // then going on to 1.
  plot.tabToPoint(true);
  EXPECT_EQ(plot.editingCurrentPoint, 4);
  plot.tabToPoint(false);
  EXPECT_EQ(plot.editingCurrentPoint, 0);
  plot.tabToPoint(false);
  EXPECT_EQ(plot.owner->highlights, (std::vector<int>{4, 0, 1}));
  plot.nudgeEditingPoint(1);  // one point up on a 200-point plot: 0.5 L*
  EXPECT_EQ(plot.labArray[1].y.L, 70.5);
  // Ten points down are 10 * 100 / 200 = 5 L*, taken from the 70.5 that the previous nudge left.
  plot.nudgeEditingPoint(-10);
  EXPECT_EQ(plot.labArray[1].y.L, 65.5);
  // Deleting does not shorten the array: the point takes its neighbours' mean lightness, 72.5, and
  // keeps its own a*.
  plot.deleteEditingPoint();
  EXPECT_EQ(plot.labArray[1].y.L, (95 + 50) / 2.0);
  EXPECT_EQ(plot.labArray[1].y.a, 2);
  // An end point lacks a second neighbour to average with, so the delete is ignored and not
  // reported.
  plot.editingCurrentPoint = 0;
  const auto edits = plot.owner->edits.size();
  plot.deleteEditingPoint();
  EXPECT_EQ(plot.owner->edits.size(), edits);

  Plot empty;
  empty.labArray.clear();
  empty.tabToPoint(false);
  empty.nudgeEditingPoint(1);
  // Index 3 does not exist here; the setter has to check the range before it touches the array.
  empty.setMeasuredL(3, 100);
  EXPECT_TRUE(empty.owner->edits.empty());
}

// The real view: a click and a drag of the first point report an end-point edit.
TEST(FWLabView, MouseEditsReachTheOwner) {
  app::FWLabView view;
  auto owner = std::make_shared<Owner>();
  view.delegate = owner;
  view.resize(520, 360);
  std::vector<CIELab> ramp;
  for (int i = 0; i < 21; ++i) ramp.push_back(CIELab(95 - 4.5 * i, 0.2 * i, 3 - 0.4 * i));
  view.setLabMeasurements(ramp);
  std::vector<CIELab> linear, target;
  for (int i = 0; i < 21; ++i) {
    linear.push_back(CIELab(95 - 4.5 * i, 0, 0));
    target.push_back(CIELab(95 - 4.5 * i + 3 * std::sin(i / 3.0), 0, 0));
  }
  // The linear and target series are there for the screenshot; the assertions below read just the
  // measured ramp.
  view.linearLab = app::makeLabValuePairs(linear);
  view.targetLab = app::makeLabValuePairs(target);
  view.show();
  TestHarness::pump();
  ASSERT_TRUE(view.graphSize);
  // 520 less a margin of 20 on either side.
  EXPECT_EQ(view.graphSize->width, 480);

  // Widget y runs downward and plot y upward, so y is turned over within the height of 360.
  const auto widget = [&](double x, double y) { return QPointF(x, 360 - y); };
  const double firstX = view.viewX(view.labArray[0]);
  // Three points off the mark still picks index 0, since the nearest point wins and no exact hit
  // is needed.
  TestHarness::mouse(&view, TestHarness::MouseStep::press, widget(firstX + 3, 100));
  EXPECT_EQ(view.editingCurrentPoint, 0);
  TestHarness::mouse(&view, TestHarness::MouseStep::move, widget(firstX + 3, 300));
  ASSERT_FALSE(owner->edits.empty());
  EXPECT_TRUE(owner->edits.back().second);
  // The plot area is 360 - 40 = 320 high, so y 300 stands for 280 / 320 * 100 = 87.5.
  EXPECT_NEAR(owner->edits.back().first[0].L, (300 - 20) / 320.0 * 100, 1e-9);
  TestHarness::mouse(&view, TestHarness::MouseStep::release, widget(firstX + 3, 300));

  TestHarness::pressKey(&view, Qt::Key_Tab);
  EXPECT_EQ(view.editingCurrentPoint, 1);
  TestHarness::pressKey(&view, Qt::Key_Up, Qt::ShiftModifier);
  // Shift makes the arrow step ten points: 10 * 100 / 320 = 3.125 on top of the ramp's second
  // value, 90.5.
  EXPECT_NEAR(view.labArray[1].y.L, 90.5 + 10 * 100 / 320.0, 1e-9);
  EXPECT_FALSE(owner->edits.back().second);
  TestHarness::pump();
  EXPECT_TRUE(curveeditors_test::screenshot(&view, "lab-plot"));
}

}  // namespace
