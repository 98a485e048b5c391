/*
 * Supplies dashed pens, linear gradients and fills with a shadow under them. The first two
 * translate plain lengths and stops into Qt's conventions. The shadow is painted into an image in
 * device pixels, its alpha is blurred there, and the image is drawn before the path itself so that
 * the fill lies on top.
 */
#include "platform/ui/DrawingStyles.hpp"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

QPen DrawingStyles::dashedPen(const QColor& color, qreal width, const std::vector<qreal>& lengths, qreal phase) {
  QPen pen(color, width);
  // Qt counts dashes in pen widths: width 2, lengths 6 and 2 and phase 3 become 3, 1 and 1.5. A
  // width of 0 divides by 1 instead.
  const qreal unit = width > 0 ? width : 1;
  QList<qreal> pattern;
  for (qreal length : lengths) pattern << std::max<qreal>(length, 0.0) / unit;
  // Qt needs an even count of entries; an odd list repeats, as in PostScript.
  if (pattern.size() % 2 == 1) pattern << pattern;
  // An empty or all-zero pattern leaves the pen solid.
  if (!pattern.isEmpty() && std::any_of(pattern.begin(), pattern.end(), [](qreal v) { return v > 0; })) {
    pen.setDashPattern(pattern);
    pen.setDashOffset(phase / unit);
  }
  // Qt's default square cap would lengthen each dash by half the pen width at both ends and narrow
  // the gaps.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

QLinearGradient DrawingStyles::linearGradient(QPointF start, QPointF end,
                                              const std::vector<std::pair<qreal, QColor>>& stops) {
  QLinearGradient gradient(start, end);
  // Qt ignores positions outside 0 to 1, hence the clamp. Stops that land on the same position
  // replace one another, the last one staying.
  for (const auto& [location, color] : stops) gradient.setColorAt(std::clamp<qreal>(location, 0, 1), color);
  return gradient;
}

namespace {

// Three box blurs of the alpha channel approximate a Gaussian.
void blurAlpha(QImage& image, int radius) {
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  std::vector<int> alpha(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(line[x]);
  }
  std::vector<int> tmp(alpha.size());
  // One box blur along rows or columns. It reads alpha and writes tmp, so the window never sees
  // values already blurred in this pass; the swap makes the result the next pass's input.
  auto pass = [&](bool horizontal) {
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    for (int o = 0; o < outer; ++o) {
      auto at = [&](int i) -> int& {
        return horizontal ? alpha[static_cast<std::size_t>(o) * w + i] : alpha[static_cast<std::size_t>(i) * w + o];
      };
      int sum = 0;
      // The window starts centred on the first pixel, with positions past the edge repeating the
      // edge pixel.
      for (int i = -radius; i <= radius; ++i) sum += at(std::clamp(i, 0, inner - 1));
      for (int i = 0; i < inner; ++i) {
        (horizontal ? tmp[static_cast<std::size_t>(o) * w + i] : tmp[static_cast<std::size_t>(i) * w + o]) =
            sum / (2 * radius + 1);
        // Sliding the window adds one pixel and drops one, so the cost does not grow with the
        // radius. With radius 1, the row 0, 0, 255, 0 becomes 0, 85, 85, 85.
        sum += at(std::min(i + radius + 1, inner - 1)) - at(std::max(i - radius, 0));
      }
    }
    alpha.swap(tmp);
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x];
      const int a = alpha[static_cast<std::size_t>(y) * w + x];
      const int oldA = qAlpha(c);
      // Premultiplied: scale the colour with the new alpha.
      if (oldA == 0) {
        line[x] = qRgba(0, 0, 0, 0);
        continue;
      }
      line[x] = qRgba(qRed(c) * a / oldA, qGreen(c) * a / oldA, qBlue(c) * a / oldA, a);
    }
  }
}

}  // namespace

void DrawingStyles::fillWithShadow(QPainter& painter, const QPainterPath& path, const QBrush& brush,
                                   const Shadow& shadow) {
  const QTransform device = painter.combinedTransform();
  const QRectF deviceBounds = device.map(path).boundingRect();
  // Covers the reach of the blur: blurRadius 4 gives a margin of 9, while three passes of radius 2
  // reach 6 pixels.
  const int margin = static_cast<int>(std::ceil(shadow.blurRadius)) * 2 + 1;
  const QRect area = deviceBounds.toAlignedRect().adjusted(-margin, -margin, margin, margin);
  // An area 8192 pixels or more on a side skips the shadow, which bounds the image's memory; the
  // path is still filled.
  if (!area.isEmpty() && shadow.color.alpha() > 0 && area.width() < 8192 && area.height() < 8192) {
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(-area.topLeft());
      // Combined with the translation rather than replacing it: points go through the device
      // transform first and are then shifted to the image's origin.
      p.setTransform(device, true);
      p.fillPath(path, shadow.color);
    }
    blurAlpha(image, static_cast<int>(std::lround(shadow.blurRadius / 2)));
    // Subtracting the mapped origin removes the translation, so the offset is scaled and rotated
    // with the painter but not moved.
    const QPointF offset = device.map(shadow.offset) - device.map(QPointF(0, 0));
    painter.save();
    // The image is already in device pixels, so the painter's transform must not apply a second
    // time.
    painter.resetTransform();
    painter.drawImage(QPointF(area.topLeft()) + offset, image);
    painter.restore();
  }
  painter.fillPath(path, brush);
}

}  // namespace platform
