#pragma once
#include <QImage>
#include <QWidget>

#include <functional>

namespace app {

// The image editor's preview: the picture fitted to the view with its
// aspect kept (as the readout maps the pointer), the eyedropper cursor, and
// the pointer reported on every move and on leaving.
class ImageEditorPreviewView : public QWidget {
 public:
  explicit ImageEditorPreviewView(QWidget* parent = nullptr);

  std::function<void(QPointF)> onMouseMoved;
  std::function<void()> onMouseExited;

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage image_;
};

}  // namespace app
