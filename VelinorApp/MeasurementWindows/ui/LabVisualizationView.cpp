/*
 * Paints each actual Lab value joined to its predicted one. Every paint computes the pairs afresh
 * from the two public lists and the current size, so nothing is cached and a resize needs no extra
 * work.
 */
#include "VelinorApp/MeasurementWindows/ui/LabVisualizationView.hpp"

#include "VelinorApp/MeasurementWindows/LabVisualizationPoints.hpp"

#include <QPainter>

namespace app {

LabVisualizationView::LabVisualizationView(QWidget* parent) : QWidget(parent) {
  setObjectName("labView");
  setAutoFillBackground(true);
}

void LabVisualizationView::paintEvent(QPaintEvent*) {
  const auto pairs = labVisualizationPairs(actualLabPoints, predictedLabPoints, width() / 2.0, height() / 2.0);
  if (!pairs) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Model points are y-up; the widget's y runs down.
  const auto at = [&](const std::pair<double, double>& p) { return QPointF(p.first, height() - p.second); };
  for (const auto& pair : *pairs) {
    const QPointF actual = at(pair.actual);
    const QPointF predicted = at(pair.predicted);
    // Set again for each pair, because the dots of the previous pair left the painter without a
    // pen.
    painter.setPen(QPen(Qt::red, 1));
    painter.drawLine(actual, predicted);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(actual, 3.0, 3.0);
    // Painted last, so the green dot covers the red one where the two values coincide.
    painter.setBrush(Qt::green);
    painter.drawEllipse(predicted, 3.0, 3.0);
  }
}

}  // namespace app
