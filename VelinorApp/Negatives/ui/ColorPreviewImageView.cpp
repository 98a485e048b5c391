/*
 * Paints one centred picture and takes a dropped image file. A drag is judged once on entry and
 * the verdict is kept for the moves that follow, while the drop judges its files afresh. A drop
 * stores the path, reads and renders the file, shows the result and only then posts the
 * notification, so observers find the fields already set.
 */
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"

#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"
#include "VelinorApp/Negatives/PreviewImage.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/FileDrag.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

namespace app {

QImage previewPicture(const platform::Image& image) {
  try {
    return platform::BitmapImage::take(
        platform::ImageContext(platform::WorkingSpace::sRGB).render(previewImage(image), platform::PixelFormat::rgba8));
  } catch (const platform::Error&) {
    return {};
  }
}

ColorPreviewImageView::ColorPreviewImageView(QWidget* parent) : QWidget(parent), fileTypes(colorPreviewFileTypes()) {
  setAcceptDrops(true);
  setObjectName("colorPreviewImageView");
  setMinimumSize(200, 150);
}

void ColorPreviewImageView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void ColorPreviewImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (image_.isNull()) return;
  QSizeF size = image_.size();
  // The 1.0 prevents enlarging. An 800 by 300 picture in a 400 by 300 view gets min(1, 0.5, 1) =
  // 0.5, so it is drawn 400 by 150 with 75 free above and below.
  const double scale = std::min({1.0, width() / size.width(), height() / size.height()});
  size *= scale;
  const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}

void ColorPreviewImageView::dragEnterEvent(QDragEnterEvent* event) {
  fileTypeIsOk = acceptableFileURL(platform::FileDrag::files(event->mimeData()), fileTypes).has_value();
  if (fileTypeIsOk) event->acceptProposedAction();
  else event->ignore();
}

void ColorPreviewImageView::dragMoveEvent(QDragMoveEvent* event) {
  if (fileTypeIsOk) event->acceptProposedAction();
  else event->ignore();
}

void ColorPreviewImageView::dropEvent(QDropEvent* event) {
  const auto file = acceptableFileURL(platform::FileDrag::files(event->mimeData()), fileTypes);
  if (!file) {
    event->ignore();
    return;
  }
  droppedFilePath = file->string();
  // Cleared before reading, so a failed read cannot leave the previous drop's image beside the new
  // path.
  droppedCIImage.reset();
  QImage picture;
  try {
    droppedCIImage = platform::readImage(*file);
    picture = previewPicture(*droppedCIImage);
    // An image that reads but does not render is discarded too, so droppedCIImage is set only when
    // there is a picture to show.
    if (picture.isNull()) droppedCIImage.reset();
  } catch (const platform::Error&) {
  }
  // An unreadable file still shows (nothing) and is announced; windows ignore it.
  setImage(picture);
  event->acceptProposedAction();
  platform::NotificationCenter::defaultCenter().post(didDragImageNotification, this);
}

}  // namespace app
