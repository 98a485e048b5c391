/*
 * Draws one picture fitted to the widget and hands pointer moves and exits to callbacks, which may
 * be left unset.
 */
#include "VelinorApp/Negatives/ui/ImageEditorPreviewView.hpp"

#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/ui/Cursors.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace app {

ImageEditorPreviewView::ImageEditorPreviewView(QWidget* parent) : QWidget(parent) {
  setObjectName("previewImageView");
  // Without tracking, Qt reports moves only while a mouse button is down, so plain hovering would
  // go unnoticed.
  setMouseTracking(true);
  setCursor(platform::Cursors::eyedropper());
  setMinimumSize(320, 240);
}

void ImageEditorPreviewView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void ImageEditorPreviewView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const Rect r = aspectFitRect({double(image_.width()), double(image_.height())},
                               {0, 0, double(width()), double(height())});
  painter.drawImage(QRectF(r.x, r.y, r.width, r.height), image_);
}

void ImageEditorPreviewView::mouseMoveEvent(QMouseEvent* event) {
  // The position is in widget coordinates and may lie in the margins beside the picture.
  if (onMouseMoved) onMouseMoved(event->position());
}

void ImageEditorPreviewView::leaveEvent(QEvent*) {
  if (onMouseExited) onMouseExited();
}

}  // namespace app
