/*
 * A levels control with black, white and gamma knobs on one track. A press picks the nearest knob,
 * and dragUpdate then turns pointer x into a value, keeps black and white at least minGap apart,
 * and calls onChange. While a black or white knob is dragged with the option modifier down,
 * thresholdPreview carries that value to the listener; modifier changes without mouse movement
 * come through a monitor that exists while the widget is shown. Setters repaint but do not call
 * onChange, so a listener can write values back without a loop.
 */
#include "VelinorApp/CurveEditors/ui/LevelsSlider.hpp"

#include "platform/ui/ModifierFlagsMonitor.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <array>
#include <cmath>

namespace app {

LevelsSlider::LevelsSlider(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(22);
}

LevelsSlider::~LevelsSlider() = default;

void LevelsSlider::setBlack(double value) {
  // NaN or infinity leaves the old value in place; NaN would otherwise spread into the knob
  // positions.
  if (!std::isfinite(value)) return;
  // The gap is applied last, so black stops short of white and does not push it along.
  black_ = std::min(std::max(value, 0.0), white_ - minGap);
  update();
}

void LevelsSlider::setWhite(double value) {
  if (!std::isfinite(value)) return;
  white_ = std::max(std::min(value, 1.0), black_ + minGap);
  update();
}

void LevelsSlider::setGamma(double value) {
  if (!std::isfinite(value)) return;
  gamma_ = std::min(std::max(value, gammaMin), gammaMax);
  update();
}

// Sets all three together, or none if one is not finite. Black is limited by the new white, not
// the old one: going from white 0.5 to black 0.6 and white 0.9, a separate setBlack call first
// would have been held below 0.5.
void LevelsSlider::setValues(double black, double white, double gamma) {
  if (!std::isfinite(black) || !std::isfinite(white) || !std::isfinite(gamma)) return;
  const double w = std::min(std::max(white, 0.0), 1.0);
  black_ = std::min(std::max(black, 0.0), w - minGap);
  white_ = std::max(w, black_ + minGap);
  gamma_ = std::min(std::max(gamma, gammaMin), gammaMax);
  update();
}

double LevelsSlider::knobRadius() const { return std::min(9.0, height() / 2.0 - knobInset); }

QRectF LevelsSlider::trackRect() const {
  const double r = knobRadius();
  // The track is inset by a knob radius at each end so that a knob at 0 or 1 still fits in the
  // widget. The minimum width of 1 keeps the division in dragUpdate valid in a very narrow widget.
  return {r, (height() - trackHeight) / 2, std::max(1.0, width() - 2 * r), trackHeight};
}

double LevelsSlider::position(double fraction) const {
  const QRectF track = trackRect();
  return track.left() + std::min(std::max(fraction, 0.0), 1.0) * track.width();
}

// Gamma sits between the other two knobs at the fraction 2^-gamma of their distance. With black
// 0.2 and white 0.8, gamma 1 lands at 0.5 and gamma 2 at 0.35, so moving black or white shifts
// this knob without changing gamma.
double LevelsSlider::gammaPosition() const { return position(black_ + (white_ - black_) * std::pow(2.0, -gamma_)); }

void LevelsSlider::mousePressEvent(QMouseEvent* event) {
  if (!enabled) return;
  optionDown = (event->modifiers() & platform::optionModifier) ||
               (QGuiApplication::queryKeyboardModifiers() & platform::optionModifier);
  const double x = event->position().x();
  const std::array<std::pair<Handle, double>, 3> handles = {
      {{Handle::black, position(black_)}, {Handle::gamma, gammaPosition()}, {Handle::white, position(white_)}}};
  std::optional<Handle> nearest;
  double best = 0;
  for (const auto& [handle, at] : handles) {
    const double distance = std::fabs(x - at);
    // The strict comparison settles ties by list order: black first, then gamma, then white.
    if (!nearest || distance < best) {
      nearest = handle;
      best = distance;
    }
  }
  // A press further than 8 pixels beyond a knob's radius starts no drag, so clicking bare track
  // changes nothing.
  if (best > knobRadius() + 8) return;
  dragging_ = nearest;
  // The press already counts as a drag step: the knob's centre jumps to the pointer and onChange
  // fires before any movement.
  dragUpdate(x, optionDown);
}

void LevelsSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!enabled || !dragging_) return;
  dragUpdate(event->position().x(), optionDown || (event->modifiers() & platform::optionModifier));
}

void LevelsSlider::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_) return;
  dragging_.reset();
  // Cleared before the final onChange, so the listener sees that the preview has ended.
  thresholdPreview.reset();
  if (onChange) onChange(*this);
}

void LevelsSlider::dragUpdate(double x, bool option) {
  const QRectF track = trackRect();
  double t = track.width() > 0 ? (x - track.left()) / track.width() : 0;
  t = std::isfinite(t) ? std::min(std::max(t, 0.0), 1.0) : 0;
  // Requires a drag in progress, since dragging_ is dereferenced unchecked; both callers ensure
  // it.
  switch (*dragging_) {
    case Handle::black:
      black_ = std::min(t, white_ - minGap);
      thresholdPreview = option ? std::optional(LevelsThresholdPreview{LevelsThresholdPreview::Kind::blackPoint, black_})
                                : std::nullopt;
      break;
    case Handle::white:
      white_ = std::max(t, black_ + minGap);
      thresholdPreview = option ? std::optional(LevelsThresholdPreview{LevelsThresholdPreview::Kind::whitePoint, white_})
                                : std::nullopt;
      break;
    case Handle::gamma:
      if (white_ - black_ > 0) {
        const double q = (t - black_) / (white_ - black_);
        // The inverse of gammaPosition: with black 0.2 and white 0.8, a pointer at 0.35 gives q =
        // 0.25 and gamma 2. The constant is -log2(0.001), which stands in for q at or below that,
        // including pointers left of black where the logarithm has no value. Capping q at 0.999
        // keeps the result above 0.
        const double g = q <= 0.001 ? 9.965784284662087 : -std::log2(std::min(q, 0.999));
        gamma_ = std::min(std::max(g, gammaMin), gammaMax);
      }
      thresholdPreview.reset();
      break;
  }
  update();
  if (onChange) onChange(*this);
}

void LevelsSlider::optionChanged(bool down) {
  optionDown = down;
  if (!dragging_) return;
  std::optional<LevelsThresholdPreview> next;
  if (down && *dragging_ == Handle::black) {
    next = LevelsThresholdPreview{LevelsThresholdPreview::Kind::blackPoint, black_};
    // An unchanged preview returns early, so repeated modifier reports do not call onChange again.
    if (thresholdPreview == next) return;
  } else if (down && *dragging_ == Handle::white) {
    next = LevelsThresholdPreview{LevelsThresholdPreview::Kind::whitePoint, white_};
    if (thresholdPreview == next) return;
  } else if (!thresholdPreview) {
    return;
  }
  // Reached with next empty when the key is released or gamma is dragged, which removes the
  // preview once; the branch above stops later repeats.
  thresholdPreview = next;
  update();
  if (onChange) onChange(*this);
}

void LevelsSlider::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The monitor holds the slider through a guarded pointer; it lives no
  // longer than the slider in any case.
  QPointer<LevelsSlider> self(this);
  flagsMonitor_ = std::make_unique<platform::ModifierFlagsMonitor>([self](Qt::KeyboardModifiers modifiers) {
    if (self) self->optionChanged(modifiers & platform::optionModifier);
  });
}

void LevelsSlider::hideEvent(QHideEvent* event) {
  // Dropping the monitor stops modifier reports to a hidden slider; showing it again creates a new
  // one.
  flagsMonitor_.reset();
  QWidget::hideEvent(event);
}

void LevelsSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Here y grows upward, but the track is centred vertically and the mouse handlers use only x, so
  // they need no conversion.
  platform::YUpCanvas canvas(painter, height());
  const double a = enabled ? 1.0 : 0.5;
  const auto withAlpha = [](QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
  };
  const QPalette& pal = palette();
  const QColor grid = withAlpha(pal.color(QPalette::Mid), a);
  const QColor accent = pal.color(QPalette::Highlight);
  const QRectF track = trackRect();

  QPainterPath trackPath;
  trackPath.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
  QLinearGradient ramp(track.left(), 0, track.right(), 0);
  ramp.setColorAt(0, withAlpha(Qt::black, a));
  ramp.setColorAt(1, withAlpha(Qt::white, a));
  painter.fillPath(trackPath, ramp);
  painter.setPen(QPen(grid, 1));
  painter.drawPath(trackPath);

  const double xb = position(black_);
  const double xw = position(white_);
  painter.fillRect(QRectF(xb, track.top() + track.height() + 2, xw - xb, 2), withAlpha(accent, 0.7 * a));

  const double r = knobRadius();
  const double cy = height() / 2.0;
  for (double x : {xb, xw}) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(QColor(0, 0, 0), 0.25 * a));
    // The shadow lies one pixel lower on screen, because a smaller y is further down on this
    // canvas.
    painter.drawEllipse(QPointF(x, cy - 1), r, r);
    painter.setBrush(withAlpha(pal.color(QPalette::Button), a));
    painter.drawEllipse(QPointF(x, cy), r, r);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(grid, 1));
    painter.drawEllipse(QPointF(x, cy), r, r);
  }
  painter.setBrush(withAlpha(accent, a));
  painter.setPen(QPen(withAlpha(Qt::white, 0.9 * a), 1));
  // Smaller and drawn last, so the gamma knob stays visible when the outer two close in on it.
  painter.drawEllipse(QPointF(gammaPosition(), cy), 0.62 * r, 0.62 * r);
}

}  // namespace app
