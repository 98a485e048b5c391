/*
 * Maps mouse positions from the widget into the control's bounds and hands them, with the editing
 * keys, to the base class, which changes the points. needsDisplay is where an edit comes back: it
 * queues a repaint and asks recompute_ for a single updateOutputCurve. Painting applies the same
 * margin and scale as widgetPoint, and boundsPoint inverts them, so a point is hit where it is
 * drawn. The bounds keep the constructor's size until the first show; from then on they follow the
 * widget's size.
 */
#include "VelinorApp/CurveEditors/ui/MultiCurveControlView.hpp"

#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace app {

// The view is both the owner and the target of recompute_, so a turn still pending when the view
// is destroyed is dropped by Qt.
MultiCurveControlView::MultiCurveControlView(QWidget* parent, QSize size)
    : QWidget(parent),
      MultiCurveControl(size.width(), size.height()),
      recompute_(this, [this] { updateOutputCurve(); }) {
  setObjectName("MultiCurveControlView");
  setFocusPolicy(Qt::ClickFocus);
  resize(size);
}

QColor MultiCurveControlView::curveSetColor(CurveSet set) {
  switch (set) {
    case CurveSet::c1: return Qt::black;
    case CurveSet::c2: return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
    case CurveSet::c3: return QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
  }
  return Qt::black;
}

void MultiCurveControlView::needsDisplay() {
  update();
  // Once per event-loop turn, however many events changed the points.
  recompute_.request();
}

void MultiCurveControlView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before the first show the bounds must keep the size the default points were made for, because
  // showEvent uses them to recognise an untouched set. Later resizes change only the bounds here,
  // not the points' coordinates.
  if (!shown_) return;
  boundsWidth = width();
  boundsHeight = height();
}

void MultiCurveControlView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // A layout may have sized the view after it was made: a set still on its
  // default points follows the size it has now, once.
  const auto before = std::array{makeDefaultControlPoints(defaultControlPoints, 100),
                                 makeDefaultControlPoints(defaultControlPoints, 0)};
  // The bounds change only after the old defaults were computed above; the other way round, the
  // comparison below would test against the new size.
  boundsWidth = width();
  boundsHeight = height();
  for (CurveSet set : allCurveSets) {
    auto& list = set == CurveSet::c1 ? controlPointsC1 : set == CurveSet::c2 ? controlPointsC2 : controlPointsC3;
    const double percent = set == CurveSet::c1 ? 100 : 0;
    // One moved, added or removed point makes the lists differ, and that set then keeps its
    // coordinates as they are.
    if (list == before[set == CurveSet::c1 ? 0 : 1]) list = makeDefaultControlPoints(defaultControlPoints, percent);
  }
  // activePoint is a copy, so it has to be read again from a list that may just have been
  // replaced.
  if (currentIndex >= 0 && std::size_t(currentIndex) < activeControlPoints().size())
    activePoint = activeControlPoints()[std::size_t(currentIndex)];
  needsDisplay();
}

void MultiCurveControlView::drawCurve(QPainter& painter, CurveSet set, bool active) const {
  const auto& list = controlPoints(set);
  if (list.size() < 2) return;
  QColor color = curveSetColor(set);
  if (!active) color.setAlphaF(0.3);
  painter.setPen(QPen(color, active ? 2.5 : 1.5));
  painter.setBrush(Qt::NoBrush);
  QPainterPath path;
  // While the whole set is being scaled, the active curve is shown as a level line at its first
  // point's height.
  if (active && scaleAll) {
    path.moveTo(0, list.front().y);
    path.lineTo(boundsWidth, list.front().y);
  } else {
    path.moveTo(list.front().x, list.front().y);
    if (list.size() == 2) {
      path.lineTo(list[1].x, list[1].y);
    } else {
      // Segment i joins point i to point i + 1, so four points take three segments.
      const auto segments = CGCubicCurveAlgorithm().controlPoints(list);
      for (std::size_t i = 0; i + 1 < list.size() && i < segments.size(); ++i)
        path.cubicTo(segments[i].controlPoint1.x, segments[i].controlPoint1.y, segments[i].controlPoint2.x,
                     segments[i].controlPoint2.y, list[i + 1].x, list[i + 1].y);
    }
  }
  painter.drawPath(path);
}

namespace {

// The widget length the bounds' length is drawn over.
double plotted(double length) { return std::max(1.0, length - 2 * MultiCurveControlView::plotMargin); }

}  // namespace

// Squeezes the bounds into the widget less its margins, then flips y. In a widget 400 wide, x = 0
// lands on plotMargin and x = 400 on 400 - plotMargin. The floors of 1 keep a widget without size
// from dividing by zero.
QPointF MultiCurveControlView::widgetPoint(CGPoint p) const {
  const double W = width(), H = height();
  const double x = plotMargin + p.x * plotted(W) / std::max(1.0, W);
  const double y = plotMargin + p.y * plotted(H) / std::max(1.0, H);
  return {x, H - y};
}

// Undoes widgetPoint step by step: flip, take off the margin, stretch. A position inside the
// margin gives a coordinate below 0 or beyond the widget's size.
CGPoint MultiCurveControlView::boundsPoint(QPointF widget) const {
  const double W = width(), H = height();
  const QPointF up = platform::YUpCanvas::fromWidget(widget, H);
  return {(up.x() - plotMargin) * std::max(1.0, W) / plotted(W), (up.y() - plotMargin) * std::max(1.0, H) / plotted(H)};
}

void MultiCurveControlView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const double W = width();
  const double H = height();
  // Translate comes before scale so that the margin itself is not scaled. From here on, drawing is
  // in bounds coordinates.
  painter.translate(plotMargin, plotMargin);
  painter.scale(plotted(W) / std::max(1.0, W), plotted(H) / std::max(1.0, H));
  painter.setPen(QPen(frameColor, 1.5));
  painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.75));
  painter.drawRect(QRectF(0, 0, W, H));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(gridColor, 0.5));
  for (int k = 1; k <= 3; ++k) {
    painter.drawLine(QPointF(k * W / 4, 0), QPointF(k * W / 4, H));
    painter.drawLine(QPointF(0, k * H / 4), QPointF(W, k * H / 4));
  }
  for (CurveSet set : allCurveSets) drawCurve(painter, set, set == activeCurveSet);

  const auto& list = activeControlPoints();
  const QColor color = curveSetColor(activeCurveSet);
  painter.setPen(QPen(color, 1));
  painter.setBrush(color);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The current point is left for last, so its neighbours can't cover it.
    if (int(i) == currentIndex) continue;
    painter.drawEllipse(QPointF(list[i].x, list[i].y), pointRadius, pointRadius);
  }
  if (currentIndex >= 0 && std::size_t(currentIndex) < list.size()) {
    painter.setPen(QPen(activePointColor, 1));
    painter.setBrush(activePointColor);
    const CGPoint p = list[std::size_t(currentIndex)];
    painter.drawEllipse(QPointF(p.x, p.y), activePointRadius, activePointRadius);
  }
}

CGPoint MultiCurveControlView::local(QMouseEvent* event) const { return boundsPoint(event->position()); }

void MultiCurveControlView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseDown(local(event));
}

void MultiCurveControlView::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button of its own; the buttons held down are in buttons().
  if (event->buttons() & Qt::LeftButton) mouseDragged(local(event));
}

void MultiCurveControlView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    mouseUp(local(event));
  else if (event->button() == Qt::RightButton)
    rightMouseUp(local(event));
}

// Qt asks this before it delivers Tab as a key press; false lets the key through to keyPressEvent.
bool MultiCurveControlView::focusNextPrevChild(bool) { return false; }

void MultiCurveControlView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const double step = shift ? 10 : 1;
  switch (event->key()) {
    case Qt::Key_Tab: tabToPoint(shift); break;
    // Qt usually reports Shift-Tab as Backtab, so this steps back without looking at Shift.
    case Qt::Key_Backtab: tabToPoint(true); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: deleteActivePoint(); break;
    case Qt::Key_Left: nudgeActivePoint(-step, 0); break;
    case Qt::Key_Right: nudgeActivePoint(step, 0); break;
    case Qt::Key_Down: nudgeActivePoint(0, -step); break;
    case Qt::Key_Up: nudgeActivePoint(0, step); break;
    default: QWidget::keyPressEvent(event); break;
  }
}

}  // namespace app
