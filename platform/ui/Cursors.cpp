/*
 * Paints a pipette into a transparent pixmap and wraps it in a cursor whose hot spot is the
 * painted tip. The cursor is built on the first call, so the application object must exist by
 * then, and it keeps the pixel ratio of that moment.
 */
#include "platform/ui/Cursors.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace platform {

QPixmap Cursors::eyedropperPixmap() {
  constexpr int size = 17;
  const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn along the diagonal from the tip (lower left) to the bulb (upper right).
  p.translate(1, size - 1);
  // The x axis now points up and to the right, so the shapes below are laid out along a straight
  // line from the tip at 0.
  p.rotate(-45);
  // The diagonal of a 15-point square, about 21.2; the bulb ends at 0.96 of it.
  const qreal length = (size - 2) * 1.414;
  QPainterPath tube;
  tube.moveTo(0, 0);
  tube.lineTo(3, -1.2);
  tube.lineTo(length * 0.62, -1.6);
  tube.lineTo(length * 0.62, 1.6);
  tube.lineTo(3, 1.2);
  tube.closeSubpath();
  QPen outline(Qt::white, 1.6);
  p.setPen(outline);
  p.setBrush(Qt::black);
  p.drawPath(tube);
  const QRectF collar(length * 0.60, -3, 2.2, 6);
  p.drawRect(collar);
  const QRectF bulb(length * 0.66, -2.6, length * 0.3, 5.2);
  p.drawRoundedRect(bulb, 2.4, 2.4);
  p.end();
  return pixmap;
}

const QCursor& Cursors::eyedropper() {
  static const QCursor cursor = [] {
    const QPixmap pixmap = eyedropperPixmap();
    // Back to points: 34 pixels at ratio 2 give 17, so the hot spot is (1, 16), where the painter
    // put its origin.
    const int height = static_cast<int>(pixmap.height() / pixmap.devicePixelRatio());
    return QCursor(pixmap, 1, height - 1);
  }();
  return cursor;
}

}  // namespace platform
