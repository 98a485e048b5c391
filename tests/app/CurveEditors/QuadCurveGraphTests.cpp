/*
 * Checks how ink curves get their colours and how the two graphs and the colour strip show their
 * data. The label tests cover the lookup from an ink's name to a palette index, which the graph
 * tests then meet again as series colours. A graph is filled through its public fields, and the
 * tests call drawCurves() after a change before they read series(). The colour strip works from
 * mouse events instead: the pointer's x picks a sample, and a label shows its values.
 */
#include "VelinorApp/CurveEditors/CurveColors.hpp"
#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using platform::TestHarness;
using Step = platform::TestHarness::MouseStep;

// Rises in a straight line from 0 to the given end value, so channels with different ends are easy
// to tell apart in the pictures.
std::vector<double> ramp(double end) {
  std::vector<double> channel(256);
  for (int i = 0; i < 256; ++i) channel[std::size_t(i)] = end * i / 255.0;
  return channel;
}

QColor rgba(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

TEST(CurveColors, LabelsPickTheirInk) {
  // One label is looked up in two ways, and the expected indices differ where only one lookup
  // knows the form.
  struct Case {
    std::string label;
    std::size_t graph;
    std::size_t line;
  };
  const std::vector<Case> cases = {
      {"# K Curve", 0, 0},     {"# C Curve", 1, 1},         {"#c curve", 1, 1},     {"# c CURVE", 1, 1},
      {"# MK Curve", 0, 0},    {"# LLK Curve", 7, 7},       {"# GL Curve", 13, 13}, {"LK", 0, 0},
      {"# Photo Black Curve", 0, 0}, {"# Light Cyan Curve", 0, 4}, {"orange curve", 0, 8}, {"LK Curve", 0, 6},
  };
  // The first lookup finds short names written as "# C Curve", in upper or lower case, and gives 0
  // for the other forms here. The second also knows "Light Cyan" and "orange" and does without the
  // "# ", but a bare "LK" gives 0 in both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(app::curveColorIndex(c.label), c.graph);
    EXPECT_EQ(app::inkLineColorIndex(c.label), c.line);
  }
  // Indices 14 apart share a colour, so a large index wraps round instead of running off the
  // palette.
  EXPECT_EQ(app::inkCurveColor(17), app::inkCurveColor(3));
  EXPECT_EQ(app::overlayCurveColor(3).alpha, 0.625);
  EXPECT_EQ(app::overlayCurveColor(13).alpha, 1);
}

TEST(QuadCurveGraph, SeriesFollowTheFields) {
  app::QuadCurveGraph graph;
  graph.resize(420, 300);
  graph.emptyStateMessage = "Select a printer model or process setting to show ink graphs.";
  graph.showTotalInkLoad = true;
  graph.showOGCurves = true;
  graph.drawCurves();  // nothing yet: the chart stays empty
  EXPECT_TRUE(graph.series().empty());
  EXPECT_FALSE(graph.hasPoints());
  EXPECT_TRUE(curveeditors_test::screenshot(&graph, "quad-graph-empty"));

  // Four channels but only three labels: an edited channel without a label gets no series, while
  // the unedited set is drawn in full.
  graph.quadCurve = {ramp(65535), ramp(30000), ramp(20000), ramp(10000)};
  graph.inkList = {"# K Curve", "# c curve", "# Photo Black Curve"};
  graph.ogQuadCurve = {ramp(60000), ramp(25000), ramp(15000), ramp(5000)};
  graph.totalInkLoad = std::vector<double>(256, 120);
  graph.drawCurves();
  const auto& series = graph.series();
  // Edited channels come first, then the unedited ones, then the total. The indices below rest on
  // this order.
  ASSERT_EQ(series.size(), 3u + 4u + 1u);
  EXPECT_EQ(series[0].points.front(), QPointF(0, 0));
  // Both axes are in percent: step 255 and ink value 65535 each become 100.
  EXPECT_DOUBLE_EQ(series[0].points.back().x(), 100);
  EXPECT_DOUBLE_EQ(series[0].points.back().y(), 100);
  EXPECT_EQ(series[1].color, rgba(0.1, 1, 1));
  // The graph's lookup does not know "Photo Black" and falls back to index 0, which is black.
  EXPECT_EQ(series[2].color, rgba(0, 0, 0));
  EXPECT_EQ(series[6].color, rgba(1, 1, 0, 0.625));  // the fourth unedited channel, by position
  EXPECT_EQ(series[7].label, "Total");
  EXPECT_EQ(series[7].lineWidth, 1);
  EXPECT_EQ(series[7].color, rgba(0, 0, 0));
  EXPECT_FALSE(graph.legendEnabled());
  EXPECT_EQ(graph.xAxis().maximum, 100);
  EXPECT_EQ(graph.leftAxis().labelCount, 11);
  EXPECT_TRUE(curveeditors_test::screenshot(&graph, "quad-graph"));

  // An empty curve keeps the picture.
  graph.quadCurve.clear();
  // With no channels the call leaves the old series alone, so all 8 from the last drawing are
  // still there.
  graph.drawCurves();
  EXPECT_EQ(graph.series().size(), 8u);

  graph.quadCurve = {ramp(65535)};
  graph.inkList.clear();
  graph.drawCurves();
  // Without labels no edited channel is drawn, which leaves the four unedited ones and the total.
  // The first series is therefore an unedited one, and it has no label.
  ASSERT_EQ(graph.series().size(), 4u + 1u);
  EXPECT_EQ(graph.series()[0].label, "");
}

TEST(QuadCurveGraph, TheLegendVariantDrawsEveryChannel) {
  app::ACQuadCurveGraph graph;
  graph.resize(420, 320);
  for (int i = 0; i < 16; ++i) graph.quadCurve.push_back(ramp(4000.0 * (i + 1)));
  graph.showTotalInkLoad = true;
  graph.totalInkLoad = std::vector<double>(256, 50);
  graph.drawCurves();
  // Labels are not needed here, as all 16 channels are drawn without any. The total adds no series
  // even though it is switched on.
  ASSERT_EQ(graph.series().size(), 16u);
  EXPECT_EQ(graph.series()[2].color, rgba(1, 0.1, 1));
  EXPECT_EQ(graph.series()[15].color, graph.series()[1].color);  // the palette repeats
  EXPECT_TRUE(graph.legendEnabled());
  graph.inkList = {"# K Curve", "# C Curve"};
  graph.quadCurve.resize(3);
  graph.drawCurves();
  EXPECT_EQ(graph.series()[1].label, "# C Curve");
  // Two labels for three channels: the third is still drawn, with an empty label.
  EXPECT_EQ(graph.series()[2].label, "");
  EXPECT_TRUE(curveeditors_test::screenshot(&graph, "ac-quad-graph"));
}

TEST(ColorSampleView, ShowsTheSwatchUnderThePointer) {
  app::ColorSampleView view;
  view.resize(400, 20);
  // With no samples a drag has nothing to look up, and the label must stay empty.
  TestHarness::dragMouse(&view, QPoint(95, 10), QPoint(96, 10));
  EXPECT_TRUE(view.label()->text().isEmpty());
  // Ten samples across 400 pixels are 40 wide each. At x = 95 the pointer is over number 2, which
  // gives L = 95 - 18 = 77, a = 1 and b = -0.5.
  for (int k = 0; k < 10; ++k) view.colorSamples.emplace_back(95 - 9 * k, k * 0.5, -k * 0.25);
  // A child widget counts as visible only when its parent is shown, so this comes before the
  // checks on the label.
  view.show();
  TestHarness::mouse(&view, Step::press, QPointF(95, 10));
  EXPECT_TRUE(view.label()->isVisible());
  EXPECT_EQ(view.label()->text(), "L: 77.00, a: 1.00, b: -0.50");
  EXPECT_EQ(view.label()->x(), 95);
  EXPECT_TRUE(curveeditors_test::screenshot(&view, "color-samples"));
  // Past the right end: the read-out stays.
  TestHarness::mouse(&view, Step::move, QPointF(420, 10));
  EXPECT_EQ(view.label()->text(), "L: 77.00, a: 1.00, b: -0.50");
  TestHarness::mouse(&view, Step::move, QPointF(395, 10));
  // 395 / 40 is 9.875, so this is the last sample, number 9, with L = 95 - 81 = 14.
  EXPECT_EQ(view.label()->text(), "L: 14.00, a: 4.50, b: -2.25");
  // Near the right edge the label changes sides: its right end stands at the pointer, where at x =
  // 95 it was its left end.
  EXPECT_EQ(view.label()->x() + view.label()->width(), 395);
  TestHarness::mouse(&view, Step::release, QPointF(395, 10));
  EXPECT_FALSE(view.label()->isVisible());
}

}  // namespace
