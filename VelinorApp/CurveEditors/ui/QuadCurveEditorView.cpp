/*
 * Edits a channel as points in view units and converts them back to 0 ... 255 by 0 ... 65535.
 * beginEdit fills inputCurveValues and keeps the channel and its untouched points beside it; the
 * mouse and key handlers then change inputCurveValues, with editingCurrentPoint and activePoint
 * telling which point is meant and where it is. drawnValues turns both point lists into curve
 * units for drawnChannel, and paintEvent draws the result. Since conversion divides by the present
 * size, the stored points must be rescaled whenever the view is resized.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"

#include "VelinorApp/CurveEditors/DrawnChannel.hpp"
#include "VelinorApp/CurveEditors/ui/ControlPointList.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace app {

QuadCurveEditorView::QuadCurveEditorView(QWidget* parent) : QWidget(parent) {
  setObjectName("QuadCurveEditorView");
  setFocusPolicy(Qt::ClickFocus);
}

// With 256 values, k runs from 0 to 21 (index 252), and the last value is added at the right edge,
// which makes 23 points. At a width of 510, index 12 lies at x = 24.
std::vector<QPointF> QuadCurveEditorView::load(const std::vector<double>& channel) const {
  std::vector<QPointF> points;
  if (channel.empty()) return points;
  const double W = width();
  const double H = height();
  for (std::size_t k = 0; 12 * k < channel.size(); ++k)
    points.emplace_back(12.0 * double(k) / 255 * W, channel[12 * k] / 65535 * H);
  points.emplace_back(W, channel.back() / 65535 * H);
  return points;
}

void QuadCurveEditorView::commitEdits() {
  outputCurveXs.clear();
  outputCurveYs.clear();
  for (const QPointF& p : inputCurveValues) {
    outputCurveXs.push_back(p.x() / width() * 255);
    outputCurveYs.push_back(p.y() / height() * 65535);
  }
}

void QuadCurveEditorView::beginEdit(const std::vector<double>& channel) {
  inputCurveValues = load(channel);
  // A plain copy, so isUnmoved is true until a point changes.
  loadedCurveValues = inputCurveValues;
  loadedValues = channel;
}

std::vector<double> QuadCurveEditorView::drawnValues() const {
  // Without a size there is nothing to divide by; the result is empty and paintEvent draws no
  // curve from it.
  if (width() <= 0 || height() <= 0) return {};
  const auto inCurveUnits = [&](const std::vector<QPointF>& points, std::vector<double>& xs, std::vector<double>& ys) {
    for (const QPointF& p : points) {
      xs.push_back(p.x() / width() * 255);
      ys.push_back(p.y() / height() * 65535);
    }
  };
  std::vector<double> xs, ys;
  inCurveUnits(inputCurveValues, xs, ys);
  // With no loaded channel to fall back on, the points alone define the curve.
  if (loadedValues.empty() || loadedCurveValues.empty()) return drawnChannel(xs, ys);
  LoadedChannel loaded{loadedValues, {}, {}};
  inCurveUnits(loadedCurveValues, loaded.xs, loaded.ys);
  return drawnChannel(xs, ys, &loaded);
}

void QuadCurveEditorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize from = event->oldSize();
  // A first or pending resize has no earlier size: the points were laid out
  // in the present one.
  if (from.width() <= 0 || from.height() <= 0 || width() <= 0 || height() <= 0) return;
  const double sx = double(width()) / from.width(), sy = double(height()) / from.height();
  const auto scale = [&](QPointF& p) { p = QPointF(p.x() * sx, p.y() * sy); };
  for (QPointF& p : inputCurveValues) scale(p);
  for (QPointF& p : originalCurveValues) scale(p);
  // The loaded points take the same factors as the edited ones; otherwise a mere resize would make
  // isUnmoved false and untouched stretches look edited.
  for (QPointF& p : loadedCurveValues) scale(p);
  scale(activePoint);
}

// Thins the list to its even-numbered points: 23 points become 12, from index 0 to 22.
void QuadCurveEditorView::smoothControlPoints() {
  const std::size_t n = inputCurveValues.size();
  if (n < 2) return;
  const std::size_t keep = std::min(n - 1, (n + 1) / 2);
  std::vector<QPointF> kept;
  for (std::size_t i = 0; i < keep; ++i) kept.push_back(inputCurveValues[2 * i]);
  // With an even count the old last point is dropped: of four points, 0 and 2 stay. Point 2 then
  // moves to the right edge at its own height, so the curve still spans the width.
  if (kept.back().x() < width()) kept.back().setX(width());
  inputCurveValues = std::move(kept);
  // The list is shorter now, so the index is brought back into range before it is used.
  editingCurrentPoint = std::min(editingCurrentPoint, int(inputCurveValues.size()) - 1);
  activePoint = inputCurveValues[std::size_t(std::max(0, editingCurrentPoint))];
  update();
}

void QuadCurveEditorView::zeroControlPoints() {
  inputCurveValues = {QPointF(0, 0), QPointF(width(), 0)};
  editingCurrentPoint = 0;
  activePoint = QPointF(0, 0);
  update();
}

// An index outside the list falls back to the first point. The list is not sorted again here, so a
// point dragged past its neighbour keeps its index.
void QuadCurveEditorView::setControlPoint(int index, double x, double y) {
  if (inputCurveValues.empty()) return;
  const std::size_t i = index >= 0 && std::size_t(index) < inputCurveValues.size() ? std::size_t(index) : 0;
  inputCurveValues[i] = QPointF(x, y);
}

void QuadCurveEditorView::addControlPoint(double x, double y) { controlpoints::insert(inputCurveValues, QPointF(x, y)); }

void QuadCurveEditorView::removeRepeatedX() { controlpoints::removeRepeatedX(inputCurveValues); }

QPointF QuadCurveEditorView::local(QMouseEvent* event) const {
  return platform::YUpCanvas::fromWidget(event->position(), height());
}

// The index stays while the list closes up: after removing point 2 of five, the former point 3 is
// the edited one. Past the end, activePoint goes to the origin.
void QuadCurveEditorView::removeEditedPoint() {
  if (editingCurrentPoint < 0 || std::size_t(editingCurrentPoint) >= inputCurveValues.size()) return;
  inputCurveValues.erase(inputCurveValues.begin() + editingCurrentPoint);
  activePoint = std::size_t(editingCurrentPoint) < inputCurveValues.size() ? inputCurveValues[std::size_t(editingCurrentPoint)]
                                                                           : QPointF(0, 0);
}

void QuadCurveEditorView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = local(event);
  bool hit = false;
  for (std::size_t i = 0; i < inputCurveValues.size(); ++i) {
    // A point is hit when the pointer is less than 10 units away on both axes. The loop runs on
    // after a hit, so where points overlap the last one in the list wins.
    if (std::fabs(p.x() - inputCurveValues[i].x()) < 10 && std::fabs(p.y() - inputCurveValues[i].y()) < 10) {
      activePoint = p;
      editingCurrentPoint = int(i);
      hit = true;
    }
  }
  if (!hit) editingCurrentPoint = 0;
  update();
}

void QuadCurveEditorView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  activePoint = local(event);
  setControlPoint(editingCurrentPoint, activePoint.x(), activePoint.y());
  update();
}

void QuadCurveEditorView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF p = local(event);
  if (event->button() == Qt::RightButton) {
    addControlPoint(p.x(), p.y());
  } else if (event->button() == Qt::LeftButton) {
    // Letting go outside the view removes the edited point; inside, the release position becomes
    // its final place.
    if (p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height()) {
      removeEditedPoint();
      if (std::size_t(std::max(0, editingCurrentPoint)) >= inputCurveValues.size()) activePoint = QPointF(0, 0);
    } else {
      setControlPoint(editingCurrentPoint, p.x(), p.y());
    }
  }
  update();
}

bool QuadCurveEditorView::focusNextPrevChild(bool) { return false; }

void QuadCurveEditorView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const double step = shift ? 10 : 1;
  const int count = int(inputCurveValues.size());
  // Nudges start from activePoint, not from the stored point, and then write the result into the
  // list.
  const auto move = [&](double dx, double dy) {
    activePoint += QPointF(dx, dy);
    setControlPoint(editingCurrentPoint, activePoint.x(), activePoint.y());
  };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (count > 0) {
        editingCurrentPoint = controlpoints::steppedIndex(editingCurrentPoint, count, event->key() == Qt::Key_Backtab || shift);
        activePoint = inputCurveValues[std::size_t(editingCurrentPoint)];
      }
      break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: removeEditedPoint(); break;
    case Qt::Key_Left: move(-step, 0); break;
    case Qt::Key_Right: move(step, 0); break;
    case Qt::Key_Down: move(0, -step); break;
    case Qt::Key_Up: move(0, step); break;
    default: break;
  }
  update();
}

void QuadCurveEditorView::paintEvent(QPaintEvent*) {
  if (inputCurveValues.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const double W = width();
  const double H = height();

  painter.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(1, 1, 1, 0.75));
  painter.setPen(QPen(Qt::black, 1.5));
  painter.drawRect(QRectF(0, 0, W, H));
  painter.setPen(QPen(Qt::gray, 0.5));
  // Eleven lines each way, edges included, mark tenths of the width and height.
  for (int k = 0; k <= 10; ++k) {
    painter.drawLine(QPointF(k * W / 10, 0), QPointF(k * W / 10, H));
    painter.drawLine(QPointF(0, k * H / 10), QPointF(W, k * H / 10));
  }

  // The curve as Accept will store it, with a mark on every point after the first.
  QPainterPath path;
  const std::vector<double> values = drawnValues();
  for (std::size_t j = 0; j < values.size(); ++j) {
    // Index 255 falls on the right edge and 65535 on the top, the same scale load uses for the
    // points.
    const QPointF p(double(j) / 255 * W, values[j] / 65535 * H);
    if (j == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  for (std::size_t i = 1; i < inputCurveValues.size(); ++i) {
    // An ellipse is a closed subpath of its own, so the marks share the curve's pen without being
    // joined to it.
    path.addEllipse(inputCurveValues[i], 1, 1);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(lineColor, 2.5));
  painter.drawPath(path);

  if (showOriginalCurve && !originalCurveValues.empty()) {
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawPolyline(originalCurveValues.data(), int(originalCurveValues.size()));
  }
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(activePoint, 2.5, 2.5);
}

}  // namespace app
