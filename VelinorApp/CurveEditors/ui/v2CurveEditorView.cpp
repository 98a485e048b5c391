/*
 * Lets the user shape a curve by dragging, adding and deleting control points, and publishes the
 * resampled result. Points are stored in view units with y growing upward; currentIndex selects
 * the one that drags and keys act on, and activePoint is the highlighted position. Mouse and key
 * handlers edit the points, tell the delegate where a point went and finish in pointsChanged(),
 * which asks for a repaint and a recomputation. The recomputation converts the points to percent,
 * fits the curve, resamples it and posts it. Painting works out its own curve from the same
 * points.
 */
#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveEditors/ui/ControlPointList.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

v2CurveEditorView::v2CurveEditorView(QWidget* parent, platform::NotificationCenter* center)
    : QWidget(parent),
      center_(center ? *center : platform::NotificationCenter::defaultCenter()),
      recompute_(this, [this] { recomputeOutput(); }) {
  setObjectName("v2CurveEditorView");
  // Key events reach the view only after a click has given it the focus.
  setFocusPolicy(Qt::ClickFocus);
}

// Needs the real view size, so it runs on recomputation or a press, not in the constructor. A 400
// by 200 view starts with (0,0), (100,50), (200,100), (300,150) and (400,200). Existing points are
// left alone.
void v2CurveEditorView::ensureDefaultPoints() {
  if (!curveControlPoints.empty()) return;
  const double W = width();
  const double H = height();
  curveControlPoints = {QPointF(0, 0), QPointF(W / 4, H / 4), QPointF(W / 2, H / 2), QPointF(3 * W / 4, 3 * H / 4),
                        QPointF(W, H)};
}

void v2CurveEditorView::pointsChanged() {
  update();
  // Once per event-loop turn, however many events changed the points.
  recompute_.request();
}

// Gives listeners a first curve before any edit, at a time when the view has its size.
void v2CurveEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  pointsChanged();
}

// Rebuilds both arrays together so they stay parallel. In a view 400 wide, x = 100 becomes 25.
void v2CurveEditorView::updatePercentArrays() {
  xs.clear();
  ys.clear();
  for (const QPointF& p : curveControlPoints) {
    xs.push_back(p.x() / width() * 100);
    ys.push_back(p.y() / height() * 100);
  }
}

void v2CurveEditorView::recomputeOutput() {
  ensureDefaultPoints();
  updatePercentArrays();
  // Here and at the later early returns outputCurveArray is untouched, so the last good curve
  // survives a state that can't be computed.
  if (curveControlPoints.size() < 3) return;
  const FWBezierCurveD bezier(xs, ys);
  if (!bezier.outputXArray || !bezier.outputYArray || bezier.outputXArray->empty()) return;
  // Brings x to the range 0 to 1 first, because the sampling step of 1/256 is measured on that
  // range.
  auto output = FWInterpolateD::resample(normalizedToUnitRange(*bezier.outputXArray), *bezier.outputYArray, 1.0 / 256,
                                         "Linear");
  if (output.empty()) return;
  outputCurveArray = std::move(output);
  // The array is refreshed even when no delegate is alive; only the notification depends on one.
  if (!delegate.expired()) center_.post(notificationName, outputCurveArray);
}

void v2CurveEditorView::tell(QPointF at) {
  if (auto d = delegate.lock()) d->curveEditorDidMovePoint(at.x(), at.y());
}

// Replaces the point in place without sorting, so currentIndex stays on the same point throughout
// a drag. Does nothing on an empty list.
void v2CurveEditorView::setControlPoint(int index, double x, double y) {
  if (curveControlPoints.empty()) return;
  if (index >= 0 && std::size_t(index) < curveControlPoints.size()) {
    curveControlPoints[std::size_t(index)] = QPointF(x, y);
    tell(QPointF(std::clamp(x, 0.0, double(width())), y));
  } else {
    curveControlPoints.front() = QPointF(x, y);
  }
}

void v2CurveEditorView::addControlPoint(double x, double y) { controlpoints::insert(curveControlPoints, QPointF(x, y)); }

void v2CurveEditorView::removeRepeatedX() { controlpoints::removeRepeatedX(curveControlPoints); }

// Qt counts y downward from the top; flipping it here lets the handlers share the upward axis of
// the stored points.
QPointF v2CurveEditorView::local(QMouseEvent* event) const {
  return platform::YUpCanvas::fromWidget(event->position(), height());
}

void v2CurveEditorView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  ensureDefaultPoints();
  const QPointF p = local(event);
  int found = -1;
  for (std::size_t i = 0; i < curveControlPoints.size(); ++i) {
    // A hit lies less than 10 units away on each axis: for a point at (100,50), a press at
    // (109,41) counts and one at (110,50) doesn't. The loop runs on, so the last of several
    // overlapping points wins.
    if (std::fabs(p.x() - curveControlPoints[i].x()) < 10 && std::fabs(p.y() - curveControlPoints[i].y()) < 10) {
      activePoint = p;
      tell(p);
      found = int(i);
    }
  }
  // Falls back to the first point when nothing was hit, so the index isn't negative after a press.
  currentIndex = std::max(found, 0);
  if (std::size_t(currentIndex) < curveControlPoints.size()) tell(curveControlPoints[std::size_t(currentIndex)]);
  pointsChanged();
}

void v2CurveEditorView::mouseMoveEvent(QMouseEvent* event) {
  // Move events carry no single button, so the held ones are tested.
  if (!(event->buttons() & Qt::LeftButton)) return;
  activePoint = local(event);
  setControlPoint(currentIndex, activePoint.x(), activePoint.y());
  tell(activePoint);
  pointsChanged();
}

void v2CurveEditorView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = local(event);
  if (event->button() == Qt::RightButton) {
    addControlPoint(p.x(), p.y());
  } else if (event->button() == Qt::LeftButton) {
    // Positions exactly on the border still count as inside.
    const bool outside = p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height();
    // Signed, so an empty list gives -1 and the removal test below fails.
    const int last = int(curveControlPoints.size()) - 1;
    if (outside) {
      // The ends of the curve stay, wherever they were dragged.
      if (currentIndex > 0 && currentIndex < last) {
        curveControlPoints.erase(curveControlPoints.begin() + currentIndex);
        // After the erase the following point has slid into this index and becomes the active one.
        activePoint = std::size_t(currentIndex) < curveControlPoints.size() ? curveControlPoints[std::size_t(currentIndex)]
                                                                            : QPointF(0, 0);
      }
    } else {
      setControlPoint(currentIndex, p.x(), p.y());
    }
  }
  pointsChanged();
}

// Refusing the focus change makes Qt deliver Tab to keyPressEvent(), where it steps through the
// points.
bool v2CurveEditorView::focusNextPrevChild(bool) { return false; }

void v2CurveEditorView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const double step = shift ? 10 : 1;
  const int count = int(curveControlPoints.size());
  // Steps start from activePoint, so it must be kept in line with the selected point whenever the
  // selection changes.
  const auto move = [&](double dx, double dy) {
    activePoint += QPointF(dx, dy);
    setControlPoint(currentIndex, activePoint.x(), activePoint.y());
  };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (count > 0) {
        // Shift+Tab usually arrives as Key_Backtab, but a plain Tab with Shift held also steps
        // backward.
        currentIndex = controlpoints::steppedIndex(currentIndex, count, event->key() == Qt::Key_Backtab || shift);
        activePoint = curveControlPoints[std::size_t(currentIndex)];
        tell(activePoint);
      }
      break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (currentIndex >= 0 && currentIndex < count) {
        curveControlPoints.erase(curveControlPoints.begin() + currentIndex);
        if (std::size_t(currentIndex) < curveControlPoints.size()) {
          activePoint = curveControlPoints[std::size_t(currentIndex)];
          // Writes the same coordinates back; the effect is that the delegate hears of the newly
          // selected point.
          setControlPoint(currentIndex, activePoint.x(), activePoint.y());
        } else {
          activePoint = QPointF(0, 0);
        }
      }
      break;
    case Qt::Key_Left: move(-step, 0); break;
    case Qt::Key_Right: move(step, 0); break;
    // Down subtracts because stored y grows upward.
    case Qt::Key_Down: move(0, -step); break;
    case Qt::Key_Up: move(0, step); break;
    default: break;
  }
  pointsChanged();
}

void v2CurveEditorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const double W = width();
  const double H = height();
  painter.setPen(QPen(Qt::black, 1.5));
  painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.75));
  painter.drawRect(QRectF(0, 0, W, H));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(gridColor, 0.5));
  for (int k = 1; k <= 3; ++k) {
    painter.drawLine(QPointF(k * W / 4, 0), QPointF(k * W / 4, H));
    painter.drawLine(QPointF(0, k * H / 4), QPointF(W, k * H / 4));
  }
  painter.drawLine(QPointF(0, 0), QPointF(W, H));

  // Drawing never changes state; a view without points shows the diagonal
  // it will start from.
  std::vector<QPointF> points = curveControlPoints;
  if (points.empty())
    points = {QPointF(0, 0), QPointF(W / 4, H / 4), QPointF(W / 2, H / 2), QPointF(3 * W / 4, 3 * H / 4), QPointF(W, H)};
  QPainterPath path;
  for (const QPointF& p : points) path.addEllipse(p, 2, 2);
  // The same minimum of three points as in recomputeOutput(); with fewer, only the dots are drawn.
  if (points.size() >= 3) {
    std::vector<CGPoint> cg;
    for (const QPointF& p : points) cg.push_back({p.x(), p.y()});
    const auto segments = CGCubicCurveAlgorithm().controlPoints(cg);
    path.moveTo(points.front());
    // Segment i joins points i and i + 1, so five points need four segments; both bounds are
    // checked before indexing.
    for (std::size_t i = 0; i + 1 < points.size() && i < segments.size(); ++i) {
      path.cubicTo(QPointF(segments[i].controlPoint1.x, segments[i].controlPoint1.y),
                   QPointF(segments[i].controlPoint2.x, segments[i].controlPoint2.y), points[i + 1]);
      path.addEllipse(points[i + 1], 1, 1);
      // addEllipse() leaves the path's current position on the dot's outline, so it must return to
      // the point before the next segment starts.
      path.moveTo(points[i + 1]);
    }
  }
  painter.setPen(QPen(lineColor, 2.5));
  painter.drawPath(path);
  painter.setPen(QPen(activeColor, 1));
  // Drawn last so that the highlight lies on top of the curve.
  painter.drawEllipse(activePoint, 2.5, 2.5);
}

}  // namespace app
