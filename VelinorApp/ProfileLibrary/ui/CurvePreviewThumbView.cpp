/*
 * Paints a small curve graph in layers, from the frame through grid, diagonal, axes and labels up
 * to the curves, so the data lies on top. Plot and points come from ProfileLibraryDrawing, and
 * paintEvent draws the labels exactly where axisLabels places them. Channel curves take
 * precedence: the correction curve is drawn only when there are none.
 */
#include "VelinorApp/ProfileLibrary/ui/CurvePreviewThumbView.hpp"

#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {
namespace {

using ProfileLibraryDrawing::Point;

// Joins the points with straight segments; no points give an empty path.
QPainterPath polyline(const std::vector<Point>& points) {
  QPainterPath path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) path.moveTo(points[i].x, points[i].y);
    else path.lineTo(points[i].x, points[i].y);
  }
  return path;
}

}  // namespace

CurvePreviewThumbView::CurvePreviewThumbView(QWidget* parent) : QWidget(parent) {}

QFont CurvePreviewThumbView::labelFont() const {
  QFont font = this->font();
  font.setPointSizeF(9);
  return font;
}

std::vector<CurvePreviewThumbView::AxisLabel> CurvePreviewThumbView::axisLabels() const {
  // The same plot rectangle as in paintEvent, so labels and axes move together when the view is
  // resized.
  const auto plot = ProfileLibraryDrawing::plotRect({0, 0, double(width()), double(height())});
  const QFont font = labelFont();
  std::vector<AxisLabel> labels;
  // (x, y) is the text's lower-left corner; a right-aligned or centred text
  // is measured first.
  const auto place = [&](const QString& text, double x, double y, bool rightAligned, bool centred) {
    const QSizeF size = platform::YUpCanvas::textSize(text, font);
    double left = rightAligned ? x - size.width() : centred ? x - size.width() / 2 : x;
    double bottom = y;
    // The offsets suit a smaller system font than this one: keep the text
    // whole inside the frame.
    left = std::max(1.0, std::min(left, double(width()) - 1 - size.width()));
    // The outer max decides when a text is larger than the view, so its left and lower edges stay
    // inside. A "255" 22 wide ends at 24 - 4 = 20 and would start at -2; it is moved to 1.
    bottom = std::max(1.0, std::min(bottom, double(height()) - 1 - size.height()));
    labels.push_back({text, QRectF(QPointF(left, bottom), size)});
  };
  place("255", plot.x - 4, plot.maxY() - 6, true, false);
  place("0", plot.x - 4, plot.y - 3, true, false);
  place("White", plot.x, 1, false, false);
  place("Input", plot.midX(), 1, false, true);
  place("Black", plot.maxX(), 1, true, false);
  return labels;
}

void CurvePreviewThumbView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const QRectF bounds(0, 0, width(), height());
  // Without a brush the open curve paths below are stroked and not filled.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(platform::SemanticColors::quaternaryLabel(), 1));
  painter.drawRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25));

  const auto plot = ProfileLibraryDrawing::plotRect({0, 0, bounds.width(), bounds.height()});
  // With no curve at all only the frame is shown, without grid, axes or labels.
  if (quad.empty() && correction.empty()) return;

  QPainterPath grid;
  for (const double f : {0.25, 0.5, 0.75}) {
    grid.moveTo(plot.x, plot.y + f * plot.height);
    grid.lineTo(plot.maxX(), plot.y + f * plot.height);
    grid.moveTo(plot.x + f * plot.width, plot.y);
    grid.lineTo(plot.x + f * plot.width, plot.maxY());
  }
  painter.setPen(QPen(platform::SemanticColors::quaternaryLabel(), 0.5));
  painter.drawPath(grid);

  // Dash lengths in Qt are in units of the pen width: 2 points at 0.5 is 4.
  QPen dashed(platform::SemanticColors::tertiaryLabel(), 0.5);
  dashed.setDashPattern({4, 4});
  painter.setPen(dashed);
  // The diagonal runs from zero to full scale on both axes, a reference for how far a curve
  // departs from a straight line.
  painter.drawLine(QPointF(plot.x, plot.y), QPointF(plot.maxX(), plot.maxY()));

  QPainterPath axes;
  axes.moveTo(plot.x, plot.maxY());
  axes.lineTo(plot.x, plot.y);
  axes.lineTo(plot.maxX(), plot.y);
  painter.setPen(QPen(platform::SemanticColors::tertiaryLabel(), 1));
  painter.drawPath(axes);

  const QFont font = labelFont();
  const QColor labelColor = platform::SemanticColors::secondaryLabel();
  for (const AxisLabel& label : axisLabels())
    canvas.drawText(label.text, QPointF(label.box.x(), label.box.y()), Qt::AlignLeft | Qt::AlignBottom, font,
                    labelColor);

  // The loop counts down with an unsigned index, so the test and the decrement are one expression;
  // i >= 0 would hold forever.
  if (!quad.empty()) {
    // From the last channel down, so channel 0 lies on top.
    for (std::size_t i = quad.size(); i-- > 0;) {
      // 65535 is the full height of the plot. A channel with fewer than two values is skipped, but
      // i still counts it, so the other channels keep their own labels and colours.
      const auto points = ProfileLibraryDrawing::curvePoints(quad[i], plot, 65535);
      if (points.empty()) continue;
      const InkColor ink = ProfileLibraryDrawing::channelColor(i, quadInks);
      painter.setPen(QPen(QColor::fromRgbF(static_cast<float>(ink.red), static_cast<float>(ink.green),
                                           static_cast<float>(ink.blue)),
                          i == 0 ? 1.5 : 1.0));
      painter.drawPath(polyline(points));
    }
    return;
  }
  // Percent scale: in a plot at y 15 and 100 high, a value of 50 is drawn at 65.
  const auto points = ProfileLibraryDrawing::curvePoints(correction, plot, 100);
  if (points.empty()) return;
  painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
  painter.drawPath(polyline(points));
}

}  // namespace app
