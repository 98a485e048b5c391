#include "VelinorApp/ProfileLibrary/ui/CurvePreviewThumbView.hpp"

#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QPainter>
#include <QPainterPath>

namespace app {
namespace {

using ProfileLibraryDrawing::Point;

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

void CurvePreviewThumbView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const QRectF bounds(0, 0, width(), height());
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(platform::SemanticColors::quaternaryLabel(), 1));
  painter.drawRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25));

  const auto plot = ProfileLibraryDrawing::plotRect({0, 0, bounds.width(), bounds.height()});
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
  painter.drawLine(QPointF(plot.x, plot.y), QPointF(plot.maxX(), plot.maxY()));

  QPainterPath axes;
  axes.moveTo(plot.x, plot.maxY());
  axes.lineTo(plot.x, plot.y);
  axes.lineTo(plot.maxX(), plot.y);
  painter.setPen(QPen(platform::SemanticColors::tertiaryLabel(), 1));
  painter.drawPath(axes);

  QFont font = this->font();
  font.setPointSizeF(9);
  const QColor labelColor = platform::SemanticColors::secondaryLabel();
  const auto label = [&](const QString& text, double x, double y, bool rightAligned, bool centred) {
    const double w = platform::YUpCanvas::textSize(text, font).width();
    const double left = rightAligned ? x - w : centred ? x - w / 2 : x;
    // The origin is the text's lower-left corner, as the labels are placed.
    canvas.drawText(text, QPointF(left, y), Qt::AlignLeft | Qt::AlignBottom, font, labelColor);
  };
  label("255", plot.x - 4, plot.maxY() - 6, true, false);
  label("0", plot.x - 4, plot.y - 3, true, false);
  label("White", plot.x, bounds.y() + 1, false, false);
  label("Input", plot.midX(), bounds.y() + 1, false, true);
  label("Black", plot.maxX(), bounds.y() + 1, true, false);

  if (!quad.empty()) {
    // From the last channel down, so channel 0 lies on top.
    for (std::size_t i = quad.size(); i-- > 0;) {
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
  const auto points = ProfileLibraryDrawing::curvePoints(correction, plot, 100);
  if (points.empty()) return;
  painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
  painter.drawPath(polyline(points));
}

}  // namespace app
