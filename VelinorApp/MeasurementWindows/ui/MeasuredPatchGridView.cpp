/*
 * Draws measured readings as coloured squares and shows a floating text for the one under the
 * pointer. The public grid holds the samples and the geometry: painting lays the patches out for
 * the current size, and the mouse handlers ask the same grid which patch was hit. After replacing
 * grid.samples, an owner calls rebuildLayout and then update. One child label serves as the
 * readout for all patches.
 */
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridView.hpp"

#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

MeasuredPatchGridView::MeasuredPatchGridView(QWidget* parent) : QWidget(parent), readout_(new QLabel(this)) {
  setObjectName("MeasuredPatchGridView");
  // Without tracking, Qt sends move events only while a button is held, and the readout would not
  // follow a hovering pointer.
  setMouseTracking(true);
  configureReadout();
}

void MeasuredPatchGridView::configureReadout() {
  readout_->setObjectName("patchReadout");
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(11);
  font.setWeight(QFont::Normal);
  readout_->setFont(font);
  readout_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  readout_->setTextInteractionFlags(Qt::NoTextInteraction);
  readout_->setStyleSheet("QLabel { background-color: rgba(0, 0, 0, 199); color: white; border-radius: 3px; }");
  // Lets the pointer act on the grid through the label. Otherwise the label would take the mouse
  // events whenever it lay under the pointer.
  readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
  readout_->hide();
}

void MeasuredPatchGridView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
  // Has to precede the loop, which reads the rectangles computed for this size. patchRects and
  // samples share their index.
  grid.layoutPatches(width(), height());
  painter.setPen(QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f), 0.5));
  // Qt paints only in gamut; out-of-gamut readings are clamped here alone.
  const auto unit = [](double v) { return float(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); };
  for (std::size_t i = 0; i < grid.patchRects.size(); ++i) {
    const auto& r = grid.patchRects[i];
    if (r.width <= 0 || r.height <= 0) continue;
    const auto rgb = patchColor(grid.samples[i].lab);
    const QRectF square(r.x, r.y, r.width, r.height);
    painter.setBrush(QColor::fromRgbF(unit(rgb.red), unit(rgb.green), unit(rgb.blue)));
    painter.drawRect(square);
  }
}

void MeasuredPatchGridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

void MeasuredPatchGridView::showReadout(std::size_t index, QPointF at) {
  const auto text = grid.readoutText(index);
  if (!text) return;
  readout_->setText(QString::fromStdString(*text));
  // The label is sized to the new text before readoutOrigin runs, as the position depends on the
  // label's width and height.
  readout_->resize(readout_->sizeHint());
  const auto origin = readoutOrigin(at.x(), at.y(), readout_->width(), readout_->height(), width(), height());
  readout_->move(int(std::lround(origin.x)), int(std::lround(origin.y)));
  readout_->show();
  readout_->raise();
}

void MeasuredPatchGridView::mouseMoveEvent(QMouseEvent* event) {
  if (grid.samples.empty()) return;
  const QPointF at = event->position();
  if (const auto index = grid.patchAt(at.x(), at.y()))
    showReadout(*index, at);
  else
    readout_->hide();
}

void MeasuredPatchGridView::mousePressEvent(QMouseEvent* event) {
  if (grid.samples.empty()) return;
  const QPointF at = event->position();
  // Unlike a move, a press outside the patches leaves the readout as it is.
  if (const auto index = grid.patchAt(at.x(), at.y())) showReadout(*index, at);
}

void MeasuredPatchGridView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  readout_->hide();
}

}  // namespace app
