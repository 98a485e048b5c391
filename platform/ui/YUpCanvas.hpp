#pragma once
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace platform {

// Drawing in view coordinates with the origin at the lower-left corner and y
// growing upward, as the graph and sheet views are specified. Constructing it
// flips the painter for the view's height; the destructor restores it. Text
// goes through drawText, which un-flips locally so glyphs stay upright.
class YUpCanvas {
 public:
  YUpCanvas(QPainter& painter, qreal viewHeight);
  ~YUpCanvas();
  YUpCanvas(const YUpCanvas&) = delete;
  YUpCanvas& operator=(const YUpCanvas&) = delete;

  QPainter& painter() { return painter_; }
  qreal height() const { return height_; }

  // A y-up point or rectangle in Qt's y-down widget coordinates (for hit
  // tests and update regions).
  static QPointF toWidget(QPointF p, qreal viewHeight) { return {p.x(), viewHeight - p.y()}; }
  static QRectF toWidget(const QRectF& r, qreal viewHeight) {
    return {r.x(), viewHeight - r.y() - r.height(), r.width(), r.height()};
  }
  static QPointF fromWidget(QPointF p, qreal viewHeight) { return toWidget(p, viewHeight); }

  // Draws text upright with the point of its box named by `alignment` (in
  // screen sense: AlignTop puts the box's top edge on the anchor) at `anchor`.
  void drawText(const QString& text, QPointF anchor, Qt::Alignment alignment, const QFont& font, const QColor& color);
  // The size the text takes.
  static QSizeF textSize(const QString& text, const QFont& font);

 private:
  QPainter& painter_;
  qreal height_;
};

}  // namespace platform
