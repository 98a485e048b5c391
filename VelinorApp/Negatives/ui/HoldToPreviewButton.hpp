#pragma once
#include <QPushButton>

#include <functional>

namespace app {

// Shows the unedited image while held: told true at the press and false at
// the release. A disabled button only does the ordinary handling.
class HoldToPreviewButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  std::function<void(bool)> onPressedChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool held_ = false;
};

}  // namespace app
