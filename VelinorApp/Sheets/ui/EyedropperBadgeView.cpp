/*
 * Draws a small text badge that sizes itself to its text and moves beside a point each time it is
 * shown. The label child draws the text; the badge paints just the rounded background behind it.
 */
#include "VelinorApp/Sheets/ui/EyedropperBadgeView.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

EyedropperBadgeView::EyedropperBadgeView(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  setObjectName("EyedropperBadge");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The application's window colours, not the canvas it floats over.
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, QGuiApplication::palette().color(QPalette::WindowText));
  colours.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
  setPalette(colours);
  setGeometry(0, 0, 0, 0);
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(11);
  label_->setFont(font);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  label_->setForegroundRole(QPalette::WindowText);
  // An explicit hide keeps the badge hidden when its parent is shown.
  QWidget::hide();
}

void EyedropperBadgeView::show(const QString& text, QPointF point, QWidget* view) {
  label_->setText(text);
  const QRect measured =
      label_->fontMetrics().boundingRect(QRect(0, 0, 600, 600), Qt::TextWordWrap | Qt::AlignLeft, text);
  // The two extra units keep rounding from wrapping a line that was measured as fitting.
  const int labelWidth = static_cast<int>(std::ceil(measured.width())) + 2;
  const int labelHeight = static_cast<int>(std::ceil(measured.height()));
  label_->setGeometry(inset, inset, labelWidth, labelHeight);
  const int width = labelWidth + 2 * inset, height = labelHeight + 2 * inset;

  // Widget coordinates run down: "below" the cursor is a larger y.
  double x = point.x() + 16, y = point.y() + 16;
  if (view) {
    QRect visible = view->visibleRegion().boundingRect();
    // Nothing of the view may be visible yet; its whole rectangle then serves as the limit.
    if (visible.isEmpty()) visible = view->rect();
    // With the point at 100 and a width of 80, the badge would span 116 to 196; if the visible
    // area ends at 180, it moves to 4 and ends 16 short of the point.
    if (visible.x() + visible.width() < x + width) x = point.x() - 16 - width;
    if (y + height > visible.y() + visible.height()) y = point.y() - 16 - height;
  }
  // Geometry is relative to the parent, so the point fits only when the view is that parent.
  setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), width, height);
  raise();
  // Qualified because the three-argument show hides the inherited one.
  QWidget::show();
}

void EyedropperBadgeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = palette().color(QPalette::Window);
  background.setAlphaF(0.9f);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, background);
}

}  // namespace app
