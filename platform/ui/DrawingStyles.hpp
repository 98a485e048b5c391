#pragma once
#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include <utility>
#include <vector>

class QPainter;

namespace platform {

// Pens, gradients and shadows the custom views share.
class DrawingStyles {
 public:
  // A pen whose dash lengths are given in points, as drawing code states them
  // (Qt counts dashes in pen widths).
  static QPen dashedPen(const QColor& color, qreal width, const std::vector<qreal>& lengths, qreal phase = 0);
  // A linear gradient between two points with (location 0…1, colour) stops;
  // locations outside 0…1 are clamped.
  static QLinearGradient linearGradient(QPointF start, QPointF end, const std::vector<std::pair<qreal, QColor>>& stops);

  struct Shadow {
    QPointF offset{0, -2};  // in the painter's coordinates
    qreal blurRadius = 4;
    QColor color{0, 0, 0, 90};
  };
  // Fills the path with a soft shadow under it, then with the brush.
  static void fillWithShadow(QPainter& painter, const QPainterPath& path, const QBrush& brush, const Shadow& shadow);
};

}  // namespace platform
