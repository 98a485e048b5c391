/*
 * Paints Lab samples as filled rectangles over the widget's full height, with a thin outline
 * around them. The swatches are worked out again from `labs` and the current width at each paint,
 * so nothing is cached that a resize could make stale.
 */
#include "VelinorApp/ProfileLibrary/ui/ProofRampStripView.hpp"

#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QPainter>

namespace app {

ProofRampStripView::ProofRampStripView(QWidget* parent) : QWidget(parent) {}

void ProofRampStripView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  platform::YUpCanvas canvas(painter, height());
  const QRectF bounds(0, 0, width(), height());
  // With no samples, one placeholder fill covers the strip and no outline is drawn.
  if (labs.empty()) {
    painter.fillRect(bounds, platform::SemanticColors::quaternaryLabel());
    return;
  }
  for (const auto& swatch : ProfileLibraryDrawing::rampSwatches(labs, width())) {
    painter.fillRect(QRectF(static_cast<double>(swatch.x), 0, static_cast<double>(swatch.width), height()),
                     QColor::fromRgbF(static_cast<float>(swatch.red), static_cast<float>(swatch.green),
                                      static_cast<float>(swatch.blue)));
  }
  // Drawn last, since the swatches would otherwise paint over the outline.
  painter.setPen(QPen(platform::SemanticColors::separator(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25));
}

}  // namespace app
