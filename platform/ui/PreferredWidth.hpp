#pragma once
#include <QWidget>

namespace platform {

// Holds one widget at a preferred width that it gives up, down to the
// widget's own minimum, when its window is narrow: a side panel or a list
// that must not keep a window wider than a small screen.
class PreferredWidth : public QWidget {
 public:
  PreferredWidth(QWidget* content, int preferredWidth, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 private:
  int preferred_;
};

}  // namespace platform
