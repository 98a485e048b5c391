/*
 * Paints Lab samples as a row of colour swatches and shows the numbers of the one under the
 * pressed pointer. Painting and hit testing both divide the width by the sample count, so they
 * agree on where a swatch begins. Mouse events pass through track, which converts the point to
 * y-up coordinates, finds the sample and places the label.
 */
#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace app {

ColorSampleView::ColorSampleView(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  setObjectName("ColorSampleView");
  label_->setObjectName("sampleLabel");
  label_->setAutoFillBackground(true);
  QPalette p = label_->palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  label_->setPalette(p);
  label_->hide();
}

void ColorSampleView::paintEvent(QPaintEvent*) {
  if (colorSamples.empty()) return;
  patchHeight = height();
  patchWidth = double(width()) / double(colorSamples.size());
  QPainter painter(this);
  platform::YUpCanvas canvas(painter, height());
  painter.setClipRect(QRectF(0, 0, width(), height()));
  for (std::size_t k = 0; k < colorSamples.size(); ++k) {
    const auto& lab = colorSamples[k];
    const CIEXYZ xyz = labToXYZ(lab.L, lab.a, lab.b);
    const SRGBComponents rgb = xyzToSRGB(xyz.x, xyz.y, xyz.z);
    // Lab values can lie outside sRGB, so components are clamped to 0..1; NaN and infinities
    // become 0.
    const auto unit = [](double v) { return float(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
    const QColor color = QColor::fromRgbF(unit(rgb.red), unit(rgb.green), unit(rgb.blue));
    // A square as high as the view at every pitch, as the row was laid out.
    const QRectF square(double(k) * patchWidth, 0, patchHeight, patchHeight);
    painter.fillRect(square, color);
    painter.setPen(QPen(color, 1));
    painter.drawRect(square);
  }
}

long ColorSampleView::sampleIndex(double x) const {
  if (colorSamples.empty()) return -1;
  const double pitch = double(width()) / double(colorSamples.size());
  const double quotient = x / pitch;
  // A view of zero width has a pitch of 0, and the division then gives infinity or NaN. Otherwise,
  // at a pitch of 20, x = 45 gives 2.25 and so sample 2.
  if (!std::isfinite(quotient)) return -1;
  const double index = std::trunc(quotient);
  if (index < 0 || index >= double(colorSamples.size())) return -1;
  return long(index);
}

void ColorSampleView::showSampleLabel(QPointF at, const shared::CIELab& lab) {
  label_->setText(QString::fromStdString("L: " + platform::formatC("%.2f", lab.L) + ", a: " +
                                         platform::formatC("%.2f", lab.a) + ", b: " + platform::formatC("%.2f", lab.b)));
  label_->resize(label_->sizeHint());
  double x = at.x();
  // Right of the middle the label goes to the left of the pointer, away from the view's right
  // edge.
  if (x > width() / 2.0) x -= label_->width();
  // The y-up origin is the field's lower-left corner.
  label_->move(int(std::lround(x)), int(std::lround(height() - at.y() - label_->height())));
}

void ColorSampleView::track(QMouseEvent* event) {
  const QPointF p = platform::YUpCanvas::fromWidget(event->position(), height());
  const long index = sampleIndex(p.x());
  // Beside the row, a label already shown keeps its last sample until the button is released.
  if (index < 0) return;
  showSampleLabel(p, colorSamples[std::size_t(index)]);
  label_->show();
  label_->raise();
  label_->repaint();
}

void ColorSampleView::mousePressEvent(QMouseEvent* event) { track(event); }
void ColorSampleView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) track(event);
}
void ColorSampleView::mouseReleaseEvent(QMouseEvent*) { label_->hide(); }

}  // namespace app
