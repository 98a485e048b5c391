#pragma once
#include "platform/image/Image.hpp"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The large preview of the digital-negative and image preview windows: shows
// an image scaled proportionally down (never up) and takes one image file
// dropped on it, then posts "DidDragImage" with itself as object (a
// ColorPreviewImageView*) on the default notification center.
class ColorPreviewImageView : public QWidget {
 public:
  explicit ColorPreviewImageView(QWidget* parent = nullptr);

  std::vector<std::string> fileTypes;
  bool fileTypeIsOk = false;
  std::optional<std::string> droppedFilePath;
  std::optional<platform::Image> droppedCIImage;

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }
  bool hasImage() const { return !image_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QImage image_;
};

// The preview-sized RGBA8 picture of an image, for showing; null when it
// cannot be rendered.
QImage previewPicture(const platform::Image& image);

}  // namespace app
