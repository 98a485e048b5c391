/*
 * Paints a line chart from stored series and axis settings. The setters store a value and request
 * a repaint, while an axis changed through its accessor shows at the next repaint. Nothing derived
 * is cached: each paint works out the ranges, then the plot area, whose side margins depend on the
 * vertical axes' label widths, and then scales points into that area. Lines are scaled by the left
 * axis; the right axis only adds labels.
 */
#include "platform/ui/LineChartView.hpp"

#include "platform/ui/SemanticColors.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr qreal padding = 8;
constexpr qreal tick = 4;
constexpr qreal swatch = 10;

QString labelText(double value) {
  // Locale-free, and without the noise of binary fractions (0.30000000000000004).
  if (std::abs(value) < 1e-9) value = 0;
  // Six significant digits: 1234567 becomes 1.23457e+06.
  return QString::number(value, 'g', 6);
}

// Makes a range that can be divided by: {5, 5} becomes {5, 6}, reversed ends are swapped, and a
// non-finite end gives {0, 1}.
std::pair<double, double> widened(std::pair<double, double> range) {
  if (!std::isfinite(range.first) || !std::isfinite(range.second)) return {0, 1};
  if (range.second < range.first) std::swap(range.first, range.second);
  if (range.second - range.first <= 0) range.second = range.first + 1;
  return range;
}

}  // namespace

LineChartView::LineChartView(QWidget* parent) : QWidget(parent) {
  setObjectName("LineChartView");
  // paintEvent leaves the margins unpainted, so Qt must still fill in the background behind them.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LineChartView::setSeries(std::vector<ChartSeries> series) {
  series_ = std::move(series);
  update();
}

void LineChartView::setDrawsPlotBackground(bool on) {
  drawsPlotBackground_ = on;
  update();
}

void LineChartView::setPlotBackgroundColor(const QColor& color) {
  plotBackground_ = color;
  update();
}

void LineChartView::setLegendEnabled(bool on) {
  legend_ = on;
  update();
}

void LineChartView::setDescriptionText(const QString& text) {
  description_ = text;
  update();
}

std::pair<double, double> LineChartView::dataRange(bool xs) const {
  // The ends start inverted, so lo stays above hi exactly when no finite value was found. Each
  // coordinate is judged alone: a point with a NaN y still widens the x range, though it is not
  // drawn.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const auto& s : series_) {
    for (const auto& p : s.points) {
      const double v = xs ? p.x() : p.y();
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  if (lo > hi) return {0, 1};
  return {lo, hi};
}

std::pair<double, double> LineChartView::xRange() const {
  auto data = dataRange(true);
  // Each end falls back on its own. A fixed minimum of 10 over data from 2 to 6 gives {10, 6},
  // which widened() turns into {6, 10}.
  return widened({x_.minimum.value_or(data.first), x_.maximum.value_or(data.second)});
}

std::pair<double, double> LineChartView::yRange(bool right) const {
  const ChartAxis& axis = right ? right_ : left_;
  // Both vertical axes start from the y values of all series; only their fixed ends can make them
  // differ.
  auto data = dataRange(false);
  return widened({axis.minimum.value_or(data.first), axis.maximum.value_or(data.second)});
}

std::vector<double> LineChartView::labelValues(const ChartAxis& axis, std::pair<double, double> range) {
  // At least 2, because both branches divide by count - 1.
  const int count = std::clamp(axis.labelCount, 2, 50);
  std::vector<double> values;
  const double span = range.second - range.first;
  if (axis.forceLabelCount) {
    for (int i = 0; i < count; ++i) values.push_back(range.first + span * i / (count - 1));
    return values;
  }
  // At most `count` labels on a round step (1, 2 or 5 times a power of ten).
  const double rough = span / (count - 1);
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= rough) break;
  }
  // Starts at the first multiple of the step inside the range. The small tolerance keeps an end
  // label that rounding would push just outside.
  for (double v = std::ceil(range.first / step - 1e-9) * step; v <= range.second + step * 1e-9; v += step) {
    values.push_back(v);
  }
  return values;
}

QRectF LineChartView::plotArea() const {
  QFontMetricsF metrics(font());
  // Space for an axis's widest label plus its gap to the plot, or nothing when the axis is off.
  // paintEvent places labels with the same tick + 2.
  auto widest = [&](const ChartAxis& axis, bool right) {
    qreal w = 0;
    if (!axis.enabled) return w;
    for (double v : labelValues(axis, yRange(right))) w = std::max(w, metrics.horizontalAdvance(labelText(v)));
    return w + tick + 2;
  };
  const qreal leftMargin = padding + widest(left_, false);
  // The last x label is centred on its grid line and may stick out to the right, so about half a
  // short label is kept free even without a right axis.
  const qreal rightMargin = padding + std::max(widest(right_, true), metrics.horizontalAdvance("00") / 2);
  qreal bottomMargin = padding + (x_.enabled ? metrics.height() + tick + 2 : 0);
  // The legend row takes space only if some series has a label, the same condition under which
  // paintEvent moves the description down.
  if (legend_ && std::any_of(series_.begin(), series_.end(), [](const auto& s) { return !s.label.empty(); })) {
    bottomMargin += metrics.height() + 4;
  }
  if (!description_.isEmpty()) bottomMargin += metrics.height() + 2;
  // The topmost y label is centred on the plot's upper edge, so half a line must fit above it.
  const qreal top = padding + metrics.height() / 2;
  // At least one unit each way, however small the widget.
  return QRectF(leftMargin, top, std::max<qreal>(1, width() - leftMargin - rightMargin),
                std::max<qreal>(1, height() - top - bottomMargin));
}

QPointF LineChartView::map(QPointF data) const {
  const QRectF area = plotArea();
  const auto [x0, x1] = xRange();
  const auto [y0, y1] = yRange(false);
  return {area.left() + (data.x() - x0) / (x1 - x0) * area.width(),
          area.bottom() - (data.y() - y0) / (y1 - y0) * area.height()};
}

void LineChartView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = plotArea();
  const QColor text = SemanticColors::label();
  const QColor grid = SemanticColors::separator();
  QFontMetricsF metrics(font());

  if (drawsPlotBackground_) p.fillRect(area, plotBackground_);

  const auto xr = xRange();
  const auto yl = yRange(false);
  const auto yr = yRange(true);
  p.setFont(font());

  // Grid lines and labels.
  if (x_.enabled) {
    for (double v : labelValues(x_, xr)) {
      const qreal x = area.left() + (v - xr.first) / (xr.second - xr.first) * area.width();
      p.setPen(QPen(grid, 1));
      p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
      p.setPen(text);
      const QString label = labelText(v);
      const qreal w = metrics.horizontalAdvance(label);
      p.drawText(QPointF(x - w / 2, area.bottom() + tick + 2 + metrics.ascent()), label);
    }
  }
  auto yLabels = [&](const ChartAxis& axis, std::pair<double, double> range, bool right) {
    if (!axis.enabled) return;
    for (double v : labelValues(axis, range)) {
      const qreal y = area.bottom() - (v - range.first) / (range.second - range.first) * area.height();
      // Only the left axis draws grid lines; a second set at the right axis's values would cross
      // it.
      if (!right) {
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
      }
      p.setPen(text);
      const QString label = labelText(v);
      const qreal w = metrics.horizontalAdvance(label);
      // drawText takes the baseline, so this centres the text's height on y.
      const qreal baseline = y - metrics.height() / 2 + metrics.ascent();
      p.drawText(QPointF(right ? area.right() + tick + 2 : area.left() - tick - 2 - w, baseline), label);
    }
  };
  yLabels(left_, yl, false);
  yLabels(right_, yr, true);
  p.setPen(QPen(SemanticColors::secondaryLabel(), 1));
  p.drawRect(area);

  // Lines, clipped to the plot area; later series lie on top.
  p.save();
  p.setClipRect(area);
  for (const auto& s : series_) {
    if (s.points.size() < 2) continue;
    QPainterPath path;
    bool started = false;
    for (const auto& point : s.points) {
      // A non-finite point breaks the line: the next finite one starts a new stretch, leaving a
      // gap instead of a bridge.
      if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        started = false;
        continue;
      }
      const QPointF at(area.left() + (point.x() - xr.first) / (xr.second - xr.first) * area.width(),
                       area.bottom() - (point.y() - yl.first) / (yl.second - yl.first) * area.height());
      if (started) path.lineTo(at); else path.moveTo(at);
      started = true;
    }
    QPen pen(s.color, s.lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.strokePath(path, pen);
  }
  p.restore();

  // Top of the first row below the x labels; the legend and then the description move down from
  // here.
  qreal y = area.bottom() + (x_.enabled ? metrics.height() + tick + 4 : 4);
  if (legend_) {
    qreal x = area.left();
    bool any = false;
    for (const auto& s : series_) {
      if (s.label.empty()) continue;
      any = true;
      const QString label = QString::fromStdString(s.label);
      p.fillRect(QRectF(x, y + (metrics.height() - swatch) / 2, swatch, swatch), s.color);
      p.setPen(text);
      p.drawText(QPointF(x + swatch + 4, y + metrics.ascent()), label);
      x += swatch + 4 + metrics.horizontalAdvance(label) + 12;
    }
    if (any) y += metrics.height() + 4;
  }
  if (!description_.isEmpty()) {
    p.setPen(SemanticColors::secondaryLabel());
    const qreal w = metrics.horizontalAdvance(description_);
    p.drawText(QPointF(area.right() - w, y + metrics.ascent()), description_);
  }
}

}  // namespace platform
