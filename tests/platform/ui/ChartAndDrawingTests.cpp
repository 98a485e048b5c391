/*
 * Checks the drawing helpers mostly by rendering off screen and reading pixels back. The chart
 * tests share one axis setup and a line generator, then compare ranges, labels, clipping and
 * legend space. The others cover the flipped canvas, dash, gradient and shadow styles, symbol
 * icons on buttons and the eyedropper cursor. Pixel thresholds are loose where antialiasing or
 * blur can shift a colour.
 */
#include "platform/ui/Cursors.hpp"
#include "platform/ui/DrawingStyles.hpp"
#include "platform/ui/LineChartView.hpp"
#include "platform/ui/SymbolImages.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/YUpCanvas.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

using platform::ChartAxis;
using platform::ChartSeries;
using platform::LineChartView;

namespace {

// The axes the curve graphs use: x up to 100, both y axes 0…100, 11 labels.
void curveGraphAxes(LineChartView& chart) {
  // The x minimum is left unset on purpose, so it comes from the data; the curves made by line()
  // start at 0.
  chart.xAxis().maximum = 100;
  chart.xAxis().labelCount = 11;
  chart.xAxis().forceLabelCount = true;
  for (ChartAxis* axis : {&chart.leftAxis(), &chart.rightAxis()}) {
    axis->minimum = 0;
    axis->maximum = 100;
    axis->labelCount = 11;
    axis->forceLabelCount = true;
  }
  chart.setDrawsPlotBackground(true);
  chart.setPlotBackgroundColor(Qt::white);
}

ChartSeries line(const char* label, QColor color, qreal width, double (*f)(double)) {
  ChartSeries s{label, color, width, {}};
  // 256 points, one per 8-bit step, spread over 0 to 100: i = 255 gives 255 / 2.55 = 100.
  for (int i = 0; i <= 255; ++i) s.points.emplace_back(i / 2.55, f(i / 2.55));
  return s;
}

QImage render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(LineChartView, AxesAreFixedWithForcedLabels) {
  LineChartView chart;
  curveGraphAxes(chart);
  chart.setSeries({line("# K Curve", Qt::black, 2, [](double x) { return x * 0.5; })});
  EXPECT_EQ(chart.xRange(), std::make_pair(0.0, 100.0));  // minimum follows the data
  EXPECT_EQ(chart.yRange(false), std::make_pair(0.0, 100.0));
  const auto labels = LineChartView::labelValues(chart.xAxis(), chart.xRange());
  // Eleven forced labels over 0 to 100 leave ten gaps of 10. The size must be checked first
  // because labels[1] is read next.
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_DOUBLE_EQ(labels[1], 10);
  EXPECT_DOUBLE_EQ(labels.back(), 100);

  // Unforced counts take round steps; a flat or empty chart still has a range.
  ChartAxis loose;
  loose.labelCount = 6;
  // Six labels over 37 would need steps of about 6, which is rounded up to 10. The next label, 40,
  // lies outside the range and is left out.
  EXPECT_EQ(LineChartView::labelValues(loose, {0, 37}), (std::vector<double>{0, 10, 20, 30}));
  LineChartView empty;
  EXPECT_EQ(empty.xRange(), std::make_pair(0.0, 1.0));
  empty.setSeries({ChartSeries{"flat", Qt::red, 1, {{5, 3}, {5, 3}}}});
  // A flat series at 3 gets a range one unit high, from 3 to 4, instead of one of no height.
  EXPECT_EQ(empty.yRange(false), std::make_pair(3.0, 4.0));
}

TEST(LineChartView, DrawsLinesInTheirColoursClippedToThePlot) {
  LineChartView chart;
  chart.resize(420, 320);
  curveGraphAxes(chart);
  chart.setLegendEnabled(false);
  chart.setDescriptionText("");
  chart.setSeries({line("# C Curve", QColor(0, 160, 230), 2, [](double x) { return x; }),
                   // Above 100 it leaves the plot at the top.
                   line("Total", Qt::black, 1, [](double x) { return x * 1.6; })});
  const QImage image = render(chart);
  const QRectF area = chart.plotArea();
  // (55, 55) lies on the y = x curve, halfway between the labels at 50 and 60 and well below the
  // second line, which is at 88 there.
  const QPoint onCyan = chart.map({55, 55}).toPoint();
  const QColor cyan = image.pixelColor(onCyan);
  EXPECT_LT(cyan.red(), 80);
  EXPECT_GT(cyan.blue(), 150);
  // The plot background is the chosen white away from lines and grid.
  EXPECT_EQ(image.pixelColor(chart.map({75, 12}).toPoint()), QColor(Qt::white));
  // Nothing of the total line is drawn above the plot area.
  for (int x = static_cast<int>(area.left()) + 2; x < area.right() - 2; ++x) {
    // Samples three pixels above the plot. The black line passes 100 at x = 62.5 and would reach
    // 160, so without clipping it would leave dark pixels in this row.
    const QColor c = image.pixelColor(x, static_cast<int>(area.top()) - 3);
    EXPECT_GT(c.lightness(), 100) << x;
  }
  ASSERT_TRUE(platform::TestHarness::saveScreenshot(&chart, testsupport::temporaryHome() / "chart.png"));
  EXPECT_TRUE(std::filesystem::file_size(testsupport::temporaryHome() / "chart.png") > 0);
  // Setting this variable to a folder keeps a copy of the picture for viewing; the test's outcome
  // does not depend on it.
  if (const char* keep = std::getenv("VELINOR_SCREENSHOTS")) platform::TestHarness::saveScreenshot(&chart, std::filesystem::path(keep) / "line-chart.png");
}

TEST(LineChartView, LegendListsLabelledSeriesOnly) {
  LineChartView chart;
  chart.resize(420, 320);
  curveGraphAxes(chart);
  // An empty label gives the legend nothing to list, so this plot area serves as the full-height
  // reference for both checks below.
  chart.setSeries({line("", Qt::red, 2, [](double x) { return x; })});
  const QRectF withoutLabels = chart.plotArea();
  chart.setSeries({line("# K Curve", Qt::black, 2, [](double x) { return x; })});
  EXPECT_LT(chart.plotArea().height(), withoutLabels.height());  // room for the legend
  chart.setLegendEnabled(false);
  EXPECT_EQ(chart.plotArea(), withoutLabels);
}

TEST(YUpCanvas, OriginAtTheLowerLeftWithUprightText) {
  QImage image(100, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // From here on the painter's own coordinates run upwards too: the rectangle filled at y 0 to
    // 10 lands in image rows 70 to 79. The enclosing block ends the painter before the image is
    // read.
    platform::YUpCanvas canvas(painter, image.height());
    painter.fillRect(QRectF(0, 0, 10, 10), Qt::red);  // lower-left corner
    QFont font;
    font.setPixelSize(20);
    canvas.drawText("T", QPointF(50, 70), Qt::AlignHCenter | Qt::AlignTop, font, Qt::black);
  }
  EXPECT_EQ(image.pixelColor(2, 77), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
  // A "T" hanging below y = 70 (y-up) sits in the top rows; upright, its bar
  // is above its stem: more ink in its top row than in its bottom row.
  auto inkIn = [&](int y0, int y1) {
    // Counts dark pixels in rows y0 up to but not including y1, in columns 35 to 64 around the
    // letter's centre at 50.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 35; x < 65; ++x) n += image.pixelColor(x, y).lightness() < 128;
    return n;
  };
  // y = 70 counted upwards is row 80 - 70 = 10, where the letter may begin. The two loops then
  // trim blank rows until top and bottom enclose just the ink.
  int top = 10, bottom = 40;
  while (top < bottom && inkIn(top, top + 1) == 0) ++top;
  while (bottom > top && inkIn(bottom - 1, bottom) == 0) --bottom;
  // Keeps the two-row samples at either end from overlapping.
  ASSERT_GT(bottom - top, 4);
  EXPECT_GT(inkIn(top, top + 2), inkIn(bottom - 2, bottom));
  EXPECT_EQ(platform::YUpCanvas::toWidget(QPointF(3, 10), 80), QPointF(3, 70));
  // A rectangle's upper edge becomes its top, so the height is subtracted as well: 80 - 0 - 10 =
  // 70.
  EXPECT_EQ(platform::YUpCanvas::toWidget(QRectF(0, 0, 10, 10), 80), QRectF(0, 70, 10, 10));
}

TEST(DrawingStyles, DashesAreGivenInPoints) {
  // QPen measures dashes in pen widths, so the lengths are divided by the width: 6 / 2 = 3 and 3 /
  // 2 = 1.5.
  const QPen pen = platform::DrawingStyles::dashedPen(Qt::black, 2, {6, 3});
  EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3, 1.5}));
  // An odd list repeats; a list of zeros leaves the line solid.
  EXPECT_EQ(platform::DrawingStyles::dashedPen(Qt::black, 1, {4}).dashPattern(), (QList<qreal>{4, 4}));
  EXPECT_EQ(platform::DrawingStyles::dashedPen(Qt::black, 1, {0, 0}).style(), Qt::SolidLine);
  // QGradient ignores stops outside 0 to 1, so the positions -1 and 2 have to be clamped or both
  // colours would be lost.
  const auto gradient = platform::DrawingStyles::linearGradient({0, 0}, {0, 10}, {{-1, Qt::black}, {2, Qt::white}});
  EXPECT_EQ(gradient.stops().front().first, 0);
  EXPECT_EQ(gradient.stops().back().first, 1);
}

TEST(DrawingStyles, ShadowFallsBesideTheShape) {
  QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QPainterPath square;
    square.addRect(20, 20, 16, 16);
    platform::DrawingStyles::Shadow shadow;
    // The square covers pixels 20 to 35 and its shadow, before blurring, 26 to 41. (39, 39) is
    // thus in shadow only, while (28, 28) is in both and must show the shape on top.
    shadow.offset = {6, 6};
    shadow.blurRadius = 2;
    shadow.color = QColor(0, 0, 0, 200);
    platform::DrawingStyles::fillWithShadow(painter, square, QBrush(Qt::red), shadow);
  }
  EXPECT_EQ(image.pixelColor(28, 28), QColor(Qt::red));
  EXPECT_LT(image.pixelColor(39, 39).lightness(), 200);   // in the shadow
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));  // far from it
}

TEST(Symbols, ButtonsGetAnIconOrTheFallbackTitle) {
  QPushButton plain;
  platform::SymbolImages::applySymbol(&plain, {"no.such.symbol"}, QString::fromUtf8("\u27f3"));
  EXPECT_EQ(plain.text(), QString::fromUtf8("\u27f3"));
  EXPECT_TRUE(plain.icon().isNull());

  QPushButton eyedropper;
  eyedropper.setToolTip("Eyedropper");
  // Names are tried in order: the unknown first one is passed over, and the title "E" is not used
  // because the second gives an icon.
  platform::SymbolImages::applySymbol(&eyedropper, {"no.such.symbol", "eyedropper"}, "E");
  EXPECT_FALSE(eyedropper.icon().isNull());
  EXPECT_TRUE(eyedropper.text().isEmpty());

  // A button that has an image keeps it.
  QPushButton kept;
  kept.setIcon(QIcon(QPixmap(4, 4)));
  // The cache key identifies the icon's contents, so an equal key afterwards shows that the icon
  // was not replaced.
  const auto key = kept.icon().cacheKey();
  platform::SymbolImages::applySymbol(&kept, {"eyedropper"}, "E");
  EXPECT_EQ(kept.icon().cacheKey(), key);
  EXPECT_EQ(platform::SymbolImages::themeName("rotate.right"), "object-rotate-right");
}

TEST(Cursors, EyedropperHotSpotIsItsLowerLeftTip) {
  const QCursor& cursor = platform::Cursors::eyedropper();
  EXPECT_EQ(cursor.hotSpot(), QPoint(1, 16));
  const QImage image = cursor.pixmap().toImage();
  // The tip is sampled at fractions of the size, so the check does not depend on the pixmap's
  // resolution.
  EXPECT_GT(qAlpha(image.pixel(image.width() * 0.15, image.height() * 0.85)), 0);  // the tip
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}
