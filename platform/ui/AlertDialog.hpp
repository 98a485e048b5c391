#pragma once
#include "platform/core/Presenters.hpp"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {

// The dialog of one alert: the style's icon, the message in bold, the
// informative text, optional text fields and check box, and the buttons in
// request order from the right, the first being the default (Return). Escape,
// the window's close button and the window manager's close answer "Cancel"
// when the alert has such a button, or its only button, and do nothing
// otherwise; once alerts are refused (the application quits) they close the
// alert as refused. The alert is wide enough for its title bar to show the
// message whole. Object names: "AlertDialog",
// "AlertMessage", "AlertInformative", "AlertCheckBox", "AlertTextField0"…,
// "AlertButton0"….
class AlertDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AlertDialog(const AlertRequest& request, QWidget* parent = nullptr);

  // The answer once the dialog finished (or what it would be now).
  AlertResponse response() const;
  QPushButton* button(std::size_t index) const;

  void reject() override;
  // Closes the alert unanswered: its response is refused.
  void refuse();

 private:
  void answer(std::size_t index);
  std::vector<QPushButton*> buttons_;
  std::vector<QLineEdit*> fields_;
  QCheckBox* checkBox_ = nullptr;
  std::size_t chosen_ = 0;
  std::optional<std::size_t> cancelIndex_;
  AlertRequest request_;
  bool refused_ = false;
};

}  // namespace platform
