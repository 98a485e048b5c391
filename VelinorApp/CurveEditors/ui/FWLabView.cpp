/*
 * Draws a Lab measurement plot and turns mouse and key events into calls on the LabPlot base,
 * which supplies the series, the coordinate mapping and the editing. Painting runs back to front:
 * strip, frame, grid and scales, original series, edited points, smoothed curve, linear and target
 * lines, then the highlight. Drawing and mouse input both use coordinates whose y grows upward
 * from the bottom edge, so a position from the mouse can be compared directly with a plotted one.
 */
#include "VelinorApp/CurveEditors/ui/FWLabView.hpp"

#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

QPointF at(CGPoint p) { return {p.x, p.y}; }

}  // namespace

FWLabView::FWLabView(QWidget* parent) : QWidget(parent) {
  setObjectName("FWLabView");
  setFocusPolicy(Qt::ClickFocus);
  setBounds(width(), height());
}

void FWLabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the plot area in step with the widget, so that mouse events arriving before the next
  // paint are measured against the new size.
  setBounds(width(), height());
}

void FWLabView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), Qt::white);
  platform::YUpCanvas canvas(painter, height());
  // Must come before graphSize is read below, since the grid, frame and labels are all laid out
  // from it.
  setBounds(width(), height());
  const double W = graphSize->width;
  const double H = graphSize->height;
  QFont font = this->font();
  font.setPixelSize(8);

  // The tone strip under the plot.
  const QRectF strip(inset, 0, W + inset, 10);
  QLinearGradient gradient(QPointF(inset, 0), QPointF(inset + W, 0));
  gradient.setColorAt(0, Qt::white);
  gradient.setColorAt(1, Qt::black);
  gradient.setSpread(QGradient::PadSpread);
  painter.save();
  painter.setClipRect(strip);
  painter.fillRect(QRectF(inset, 0, W, 10), gradient);
  painter.restore();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(strip);

  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(inset, inset, W, H));
  // Clears the white fill; otherwise the dots and open paths drawn later would be filled with
  // white and hide the grid.
  painter.setBrush(Qt::NoBrush);

  const auto label = [&](const QString& text, QPointF anchor) {
    canvas.drawText(text, anchor, Qt::AlignLeft | Qt::AlignBottom, font, Qt::black);
  };
  // Vertical grid lines at each tenth of the width, labelled 10 to 100 beneath. The left border
  // has no label because the loop starts at 1.
  for (int i = 1; i <= 10; ++i) {
    const double x = inset + i * 0.1 * W;
    painter.setPen(QPen(gridColor, 0.5));
    painter.drawLine(QPointF(x, inset), QPointF(x, H + inset));
    label(QString::number(10 * i), QPointF(x - 5, 10));
  }
  label("L*", QPointF(2, H + 30));
  label("a*, b*", QPointF(W + 18, H + 30));
  for (int j = 1; j <= 10; ++j) {
    const double y = inset + j * 0.1 * H;
    painter.setPen(QPen(gridColor, 0.5));
    painter.drawLine(QPointF(inset, y), QPointF(W + inset, y));
    label(QString::number(10 * j), QPointF(0, y - 5));
    label(QString::number(abZoom ? 2 * j - 10 : 20 * j - 100), QPointF(W + 22, y - 5));
  }
  // The neutral axis: halfway up is 0 on the a*, b* scale at both zooms, and 50 on the L* scale.
  painter.setPen(QPen(QColor::fromRgbF(0.5, 0.5, 0.5), 1));
  painter.drawLine(QPointF(inset, inset + H / 2), QPointF(W + inset, inset + H / 2));

  // The original measurement: grey dots, red a*, blue b*.
  if (!ogLabArray.empty()) {
    QColor grey = QColor::fromRgbF(0.75, 0.75, 0.75, 0.7);
    painter.setPen(QPen(grey, 1));
    for (const auto& pair : ogLabArray) painter.drawEllipse(at(position(pair)), 0.25, 0.25);
    // Both paths share the x of the L* dot of the same measurement; only the height differs, taken
    // from a* or b* through opponentY.
    QPainterPath a, b;
    for (std::size_t i = 0; i < ogLabArray.size(); ++i) {
      const QPointF pa(viewX(ogLabArray[i]), opponentY(ogLabArray[i].y.a));
      const QPointF pb(viewX(ogLabArray[i]), opponentY(ogLabArray[i].y.b));
      if (i == 0) {
        a.moveTo(pa);
        b.moveTo(pb);
      } else {
        a.lineTo(pa);
        b.lineTo(pb);
      }
    }
    painter.setPen(QPen(QColor::fromRgbF(1, 0, 0), 0.75));
    painter.drawPath(a);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 1), 0.75));
    painter.drawPath(b);
  }

  painter.setPen(QPen(Qt::black, 1));
  for (const auto& pair : labArray) painter.drawEllipse(at(position(pair)), 0.5, 0.5);

  if (!smoothedLab.empty()) {
    std::vector<CGPoint> points;
    for (const auto& pair : smoothedLab) points.push_back(position(pair));
    for (const CGPoint& p : points) painter.drawEllipse(at(p), 0.125, 0.125);
    QPainterPath path;
    path.moveTo(at(points.front()));
    // A curve needs two points. With one, the segments stay empty and the path holds only its
    // starting move, so just the dot appears.
    const auto segments = points.size() >= 2 ? CGCubicCurveAlgorithm().controlPoints(points)
                                             : std::vector<CGCubicCurveSegment>{};
    // Segment i joins point i to point i + 1, so n points use n - 1 segments; the second bound
    // guards against a shorter list.
    for (std::size_t i = 0; i + 1 < points.size() && i < segments.size(); ++i) {
      path.cubicTo(at(segments[i].controlPoint1), at(segments[i].controlPoint2), at(points[i + 1]));
      path.addEllipse(at(points[i + 1]), 1, 1);
      // addEllipse leaves the path's current position on the circle, so the next curve must be
      // moved back to the point itself.
      path.moveTo(at(points[i + 1]));
    }
    painter.setPen(QPen(QColor::fromRgbF(1, 0, 0), 0.5));
    painter.drawPath(path);
  }

  const auto polyline = [&](const std::vector<CIELabXvaluePair>& series, double width, const QColor& color) {
    // front() is undefined on an empty series, so a series that is not set draws nothing.
    if (series.empty()) return;
    QPainterPath path;
    path.moveTo(at(position(series.front())));
    for (std::size_t i = 1; i < series.size(); ++i) path.lineTo(at(position(series[i])));
    painter.setPen(QPen(color, width));
    painter.drawPath(path);
  };
  polyline(linearLab, 0.5, Qt::black);
  polyline(targetLab, 1, QColor::fromRgbF(0.2, 1, 0.2));

  const bool insideY = highlightedPoint.y > 0 && highlightedPoint.y < height();
  const bool insideX = highlightedPoint.x > 0 && highlightedPoint.x < width();
  if (insideY || insideX) {
    const QColor green = QColor::fromRgbF(0.2, 1, 0.2);
    painter.setPen(QPen(green, 1));
    painter.setBrush(green);
    painter.drawEllipse(at(highlightedPoint), 2.5, 2.5);
  }
}

CGPoint FWLabView::local(QMouseEvent* event) const {
  // Qt measures y downward from the top; the plot and the base's handlers measure it upward from
  // the bottom.
  const QPointF p = platform::YUpCanvas::fromWidget(event->position(), height());
  return {p.x(), p.y()};
}

void FWLabView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseDown(local(event));
}

void FWLabView::mouseMoveEvent(QMouseEvent* event) {
  // A move event reports no single button, so the held buttons are tested instead of button().
  if (event->buttons() & Qt::LeftButton) mouseDragged(local(event));
}

void FWLabView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseUp(local(event));
}

// Refusing focus traversal makes Qt deliver Tab and Shift-Tab to keyPressEvent, where they step
// through the points.
bool FWLabView::focusNextPrevChild(bool) { return false; }

void FWLabView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // Arrow keys nudge by 1, or by 10 with Shift; Down passes the step negated.
  const double step = shift ? 10 : 1;
  switch (event->key()) {
    case Qt::Key_Tab: tabToPoint(shift); break;
    // Qt usually reports Shift-Tab as Backtab, which always steps back; the Tab case still honours
    // Shift.
    case Qt::Key_Backtab: tabToPoint(true); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: deleteEditingPoint(); break;
    case Qt::Key_Down: nudgeEditingPoint(-step); break;
    case Qt::Key_Up: nudgeEditingPoint(step); break;
    default: needsDisplay(); break;
  }
  // Every key is consumed, including those with no action here, so none goes on to the parent
  // widget.
  event->accept();
}

}  // namespace app
