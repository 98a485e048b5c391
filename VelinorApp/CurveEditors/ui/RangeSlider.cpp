/*
 * Implements a two-knob range slider that stores its selection as fractions of the bar and
 * converts to the caller's units on reading. The setters and the mouse both go through
 * changeSelection, which notifies observers, stores the new range, notifies again and repaints. A
 * press picks the knob for the gesture, and drag then moves it until the next press chooses anew.
 * Painting and hit testing use the same knob rectangles in y-up coordinates, so event positions
 * are converted first.
 */
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"

#include "platform/ui/YUpCanvas.hpp"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

namespace {

// Disabled colours keep 65% of their saturation. Greys have none to lose and report hue -1,
// replaced by 0 here, so for them only the alpha can change. fadeAlpha sets alpha to 0.65 outright
// instead of scaling it.
QColor faded(QColor color, bool enabled, bool fadeAlpha) {
  if (enabled) return color;
  QColor hsv = color.toHsv();
  hsv.setHsvF(hsv.hsvHueF() < 0 ? 0 : hsv.hsvHueF(), hsv.hsvSaturationF() * 0.65, hsv.valueF(),
              fadeAlpha ? 0.65 : hsv.alphaF());
  return hsv;
}

QColor rgb255(int r, int g, int b, double alpha = 1) {
  QColor c(r, g, b);
  c.setAlphaF(float(alpha));
  return c;
}

QColor white(double w, double alpha) { return QColor::fromRgbF(float(w), float(w), float(w), float(alpha)); }

void fillLeftToRight(QPainter& p, const QPainterPath& path, QColor from, QColor to) {
  // The gradient spans the path's own box, so even a narrow knob runs through the full range of
  // colours.
  const QRectF box = path.boundingRect();
  QLinearGradient gradient(box.left(), 0, box.right(), 0);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  p.fillPath(path, gradient);
}

}  // namespace

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) { setMinimumSize(60, 18); }

// The selection is kept as fractions, so changing a bound shifts start() and end() without
// notifying anyone. At fraction 0.5, range 0 to 10 reads 5; after the maximum becomes 20 it reads
// 10.
void RangeSlider::setMinValue(double value) {
  minValue_ = value;
  update();
}

void RangeSlider::setMaxValue(double value) {
  maxValue_ = value;
  update();
}

void RangeSlider::setKnobStyle(RangeSliderKnobStyle style) {
  knobStyle_ = style;
  update();
}

double RangeSlider::start() const { return minValue_ + (maxValue_ - minValue_) * selection_.start; }
double RangeSlider::end() const { return minValue_ + (maxValue_ - minValue_) * selection_.end; }

void RangeSlider::setStart(double value) {
  // In a range of 10 to 30, 15 becomes 0.25. Equal bounds divide by zero, and the infinity or NaN
  // is dropped below.
  const double fraction = (value - minValue_) / (maxValue_ - minValue_);
  if (!std::isfinite(fraction)) return;
  changeSelection({fraction, selection_.end});
}

void RangeSlider::setEnd(double value) {
  const double fraction = (value - minValue_) / (maxValue_ - minValue_);
  if (!std::isfinite(fraction)) return;
  changeSelection({selection_.start, fraction});
}

// The slider keeps a weak reference only, so the caller must hold the token; letting it go ends
// the registration.
RangeSlider::ObserverToken RangeSlider::observe(Observer observer) {
  auto token = std::make_shared<Observer>(std::move(observer));
  observers_.push_back(token);
  return token;
}

void RangeSlider::notify(const std::string& key, bool willChange) {
  std::erase_if(observers_, [](const auto& o) { return o.expired(); });
  // An observer added during the round waits for the next notice. One released during it is
  // skipped, because its lock fails, and the lock keeps a running observer alive.
  const auto current = observers_;  // an observer may add or drop others
  for (const auto& weak : current)
    if (auto observer = weak.lock()) (*observer)(key, willChange);
}

void RangeSlider::selectionWillChange(SelectionRange next) {
  if (next.start != selection_.start) notify("start", true);
  if (next.end != selection_.end) notify("end", true);
  if (next.end - next.start != selection_.end - selection_.start) notify("length", true);
}

void RangeSlider::selectionDidChange(SelectionRange old) {
  const bool startChanged = old.start != selection_.start;
  const bool endChanged = old.end != selection_.end;
  if (startChanged) notify("start", false);
  if (endChanged) notify("end", false);
  if (old.end - old.start != selection_.end - selection_.start) notify("length", false);
  // Runs after the observers, and not at all when the stored range is unchanged.
  if ((startChanged || endChanged) && onControlChanged) onControlChanged(*this);
}

void RangeSlider::changeSelection(SelectionRange next) {
  selectionWillChange(next);
  const SelectionRange old = selection_;
  selection_ = next;
  selectionDidChange(old);
  update();
}

double RangeSlider::knobWidth() const { return knobStyle_ == RangeSliderKnobStyle::circular ? height() - 3.0 : 3.5; }
double RangeSlider::knobHalfWidth() const {
  return knobStyle_ == RangeSliderKnobStyle::circular ? (height() - 3.0) * 0.5 : 1.75;
}

// Whole pixels plus 0.5 centre a one-pixel outline on a pixel row. At height 18 a square knob is 3
// wide and 15 high, with its corner at y 1.5.
QRectF RangeSlider::knobRect(double x) const {
  return {std::floor(x) + 0.5, std::floor(1.5) + 0.5, std::floor(knobWidth()), std::floor(height() - 3.0)};
}

// Centres the knob on its fraction but keeps it inside the bar. For a square knob at width 100,
// fraction 0.5 gives 48.25, drawn at 48.5, and fraction 0 is held at 0, drawn at 0.5.
QRectF RangeSlider::startKnobRect() const {
  const double W = width();
  return knobRect(std::min(W - knobWidth(), std::max(0.0, selection_.start * W - knobHalfWidth())));
}

QRectF RangeSlider::endKnobRect() const {
  const double W = width();
  return knobRect(std::max(0.0, std::min(W - knobWidth(), selection_.end * W - knobHalfWidth())));
}

void RangeSlider::drag(QPointF to) {
  if (!currentSliderDragging_) return;
  double v = std::clamp(to.x() / width(), 0.0, 1.0);
  // Zero width with x at 0 gives NaN, which passes through clamp.
  if (!std::isfinite(v)) return;
  if (snapsToIntegers) {
    const double span = maxValue_ - minValue_;
    // Snaps to whole steps counted from minValue: with a span of 10, 0.37 becomes 3.7, rounds to 4
    // and is stored as 0.4.
    if (span != 0) v = std::round(v * span) / span;
  }
  // The moved knob pushes the other when they would cross. From 0.2–0.6, dragging the start to 0.8
  // gives 0.8–0.8.
  if (*currentSliderDragging_ == DraggedSlider::end)
    changeSelection({std::min(v, selection_.start), v});
  else
    changeSelection({v, std::max(v, selection_.end)});
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
  if (!enabled) return;
  const QPointF p = platform::YUpCanvas::fromWidget(event->position(), height());
  // Clears the previous gesture's knob, so a press that hits nothing leaves later moves without
  // effect.
  currentSliderDragging_.reset();
  // The start knob wins where the two overlap. Pressing a knob only picks it; it moves with the
  // first mouse move.
  if (startKnobRect().contains(p)) {
    currentSliderDragging_ = DraggedSlider::start;
  } else if (endKnobRect().contains(p)) {
    currentSliderDragging_ = DraggedSlider::end;
  } else if (allowClicksOnBarToMoveSliders) {
    const double toStart = std::fabs(startKnobRect().center().x() - p.x());
    const double toEnd = std::fabs(endKnobRect().center().x() - p.x());
    // On equal distances the end knob is taken.
    currentSliderDragging_ = toStart < toEnd ? DraggedSlider::start : DraggedSlider::end;
    drag(p);
  }
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
  // Move events carry the held buttons in buttons(); button() is empty for them.
  if (!enabled || !(event->buttons() & Qt::LeftButton)) return;
  drag(platform::YUpCanvas::fromWidget(event->position(), height()));
}

void RangeSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  platform::YUpCanvas canvas(painter, height());
  const double W = width();
  const double H = height();
  // The bar takes two thirds of the knob height: at height 18, d is 10 and y0 is 4.5.
  const double d = std::round((H - 3) * 2.0 / 3.0);
  const double r = d / 3;
  const double y0 = std::floor((H - d) / 2) + 0.5;
  const double s = selection_.start;
  const double e = selection_.end;

  QPainterPath bar;
  bar.addRoundedRect(QRectF(0.5, y0, std::floor(W), d), r, r);
  const double fillWidth = std::floor((e - s) * W);
  QPainterPath fill;
  fill.addRoundedRect(QRectF(std::floor(s * W) + 0.5, y0, fillWidth, d), r, r);
  const auto knobPath = [&](const QRectF& rect) {
    QPainterPath path;
    if (knobStyle_ == RangeSliderKnobStyle::circular)
      path.addEllipse(rect);
    else
      path.addRoundedRect(rect, 2, 2);
    return path;
  };
  const QPainterPath startKnob = knobPath(startKnobRect());
  const QPainterPath endKnob = knobPath(endKnobRect());

  fillLeftToRight(painter, bar, white(1, 0.5), white(0, 0.5));
  // The setters do not order the two ends, so the width can be zero or negative, and then no fill
  // is drawn.
  if (fillWidth > 0) {
    const bool aqua = colorStyle == RangeSliderColorStyle::aqua;
    const QColor from = aqua ? rgb255(76, 187, 251) : white(1, 0.95);
    const QColor to = aqua ? rgb255(20, 133, 243) : white(0, 0.95);
    fillLeftToRight(painter, fill, faded(from, enabled, true), faded(to, enabled, true));
    painter.setPen(QPen(faded(aqua ? rgb255(12, 118, 227, 0.7) : white(0.8, 0.7), enabled, false), 1));
    painter.drawPath(fill);
  }
  const QPen stroke(white(0, 0.25), 1);
  painter.setPen(stroke);
  painter.drawPath(bar);

  painter.save();
  // In y-up coordinates an offset of (2, -2) puts the shadow to the right and below.
  painter.fillPath(startKnob.translated(2, -2), white(0, 0.12));
  painter.fillPath(endKnob.translated(2, -2), white(0, 0.12));
  // An opaque white base keeps the bar from showing through the slightly transparent gradients
  // painted next.
  painter.fillPath(startKnob, Qt::white);
  painter.fillPath(endKnob, Qt::white);
  painter.restore();

  fillLeftToRight(painter, endKnob, white(0.05, 0.95), white(0, 0.95));
  painter.setPen(stroke);
  painter.drawPath(endKnob);
  // Painted last, so the start knob lies on top where the two overlap, matching the order in which
  // mousePressEvent tests them.
  fillLeftToRight(painter, startKnob, white(1, 0.95), white(0.95, 0.95));
  painter.drawPath(startKnob);
}

}  // namespace app
