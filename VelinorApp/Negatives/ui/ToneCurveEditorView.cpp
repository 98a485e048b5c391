/*
 * Paints a tone curve with its control points and passes the mouse to a ToneCurveEditorModel,
 * which holds the points and decides what a press or drag does. Mouse positions are turned from
 * Qt's y-down widget coordinates into y-up view coordinates before the model sees them, and
 * painting uses the same y-up space, so hit testing and drawing share one geometry. The model's
 * mouse calls return whether a redraw is needed, and the handlers ask for a repaint accordingly.
 */
#include "VelinorApp/Negatives/ui/ToneCurveEditorView.hpp"

#include "platform/ui/DrawingStyles.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// The system blue, as the control's curve and points are drawn.
const QColor curveBlue(0, 122, 255);

}  // namespace

ToneCurveEditorView::ToneCurveEditorView(QWidget* parent, ToneCurveEditorModel* model)
    : QWidget(parent), model_(model ? model : &own_) {
  setObjectName("curveEditor");
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(120, 120);
}

// Asks for the repaint itself; a change made straight on model() is not followed by an update()
// here.
void ToneCurveEditorView::setPoints(const std::optional<std::vector<Point>>& points) {
  model_->setPoints(points);
  update();
}

void ToneCurveEditorView::setSelectedValue(std::optional<double> x, std::optional<double> y) {
  model_->setSelectedValue(x, y);
  update();
}

Rect ToneCurveEditorView::viewBounds() const { return {0, 0, double(width()), double(height())}; }

Point ToneCurveEditorView::viewPoint(QPointF p) const {
  const QPointF up = platform::YUpCanvas::fromWidget(p, height());
  return {up.x(), up.y()};
}

QPointF ToneCurveEditorView::widgetPoint(Point p) const {
  return platform::YUpCanvas::toWidget(QPointF(p.x, p.y), height());
}

void ToneCurveEditorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), platform::SemanticColors::controlBackground());
  platform::YUpCanvas canvas(painter, height());
  const Rect bounds = viewBounds();
  const Rect plot = model_->plotRect(bounds);
  const QRectF plotRect(plot.x, plot.y, plot.width, plot.height);

  painter.setPen(QPen(platform::SemanticColors::separator(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plotRect);

  painter.setPen(platform::DrawingStyles::dashedPen(platform::SemanticColors::tertiaryLabel(), 1, {3, 2}));
  // The diagonal is where output equals input, a reference to judge the curve against.
  painter.drawLine(QPointF(plot.x, plot.y), QPointF(plot.x + plot.width, plot.y + plot.height));

  QPainterPath path;
  const auto line = model_->curvePolyline(bounds);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i == 0) path.moveTo(line[i].x, line[i].y);
    else path.lineTo(line[i].x, line[i].y);
  }
  painter.setPen(QPen(curveBlue, 2));
  painter.drawPath(path);

  const auto n = static_cast<int>(model_->points().size());
  // Points are painted after the curve so that they lie on top of it. The selected one swaps the
  // colours: blue with a white rim.
  for (int i = 0; i < n; ++i) {
    const Point c = model_->drawnCenter(i, bounds);
    const bool selected = model_->selectedIndex == i;
    painter.setPen(QPen(selected ? QColor(Qt::white) : curveBlue, 1.5));
    painter.setBrush(selected ? curveBlue : QColor(Qt::white));
    painter.drawEllipse(QPointF(c.x, c.y), model_->pointRadius, model_->pointRadius);
  }
}

void ToneCurveEditorView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, which ignores the event so that the parent can take it.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const bool redraw = model_->mouseDown(viewPoint(event->position()), viewBounds());
  if (redraw) update();
}

// Mouse tracking is not switched on here, so by default moves arrive while a button is held.
void ToneCurveEditorView::mouseMoveEvent(QMouseEvent* event) {
  if (model_->mouseDragged(viewPoint(event->position()), viewBounds())) update();
}

void ToneCurveEditorView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (model_->mouseUp()) update();
}

}  // namespace app
