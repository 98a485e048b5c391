#pragma once
#include <QComboBox>

namespace app {

// A pop-up button that says when its menu opens and closes, so a rebuild can
// wait until the user is done with the open menu.
class NotifyingPopUpButton : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;
  void showPopup() override;
  void hidePopup() override;

 signals:
  void menuWillOpen();
  void menuDidClose();
};

}  // namespace app
