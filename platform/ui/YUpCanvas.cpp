/*
 * Flips a painter so that y grows upward and turns it back around each text it draws; saves and
 * restores made between constructor and destructor must balance, or the wrong state comes back.
 */
#include "platform/ui/YUpCanvas.hpp"

#include <QFontMetricsF>

namespace platform {

YUpCanvas::YUpCanvas(QPainter& painter, qreal viewHeight) : painter_(painter), height_(viewHeight) {
  painter_.save();
  painter_.translate(0, viewHeight);
  painter_.scale(1, -1);
}

YUpCanvas::~YUpCanvas() { painter_.restore(); }

QSizeF YUpCanvas::textSize(const QString& text, const QFont& font) {
  QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void YUpCanvas::drawText(const QString& text, QPointF anchor, Qt::Alignment alignment, const QFont& font,
                         const QColor& color) {
  const QSizeF size = textSize(text, font);
  // Offset from the anchor to the box's top-left corner, y down: a box 40 wide and 10 high with
  // AlignHCenter and AlignBottom starts at (-20, -10).
  qreal x = 0;
  qreal y = 0;
  if (alignment & Qt::AlignHCenter) x = -size.width() / 2;
  else if (alignment & Qt::AlignRight) x = -size.width();
  if (alignment & Qt::AlignVCenter) y = -size.height() / 2;
  else if (alignment & Qt::AlignBottom) y = -size.height();
  painter_.save();
  painter_.translate(anchor);
  painter_.scale(1, -1);  // local y-down again: glyphs upright
  painter_.setFont(font);
  painter_.setPen(color);
  painter_.drawText(QRectF(QPointF(x, y), size), Qt::AlignLeft | Qt::AlignTop, text);
  painter_.restore();
}

}  // namespace platform
