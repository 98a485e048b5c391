#pragma once
// The process-profile save panel's accessory: the "Leave pure white
// unprinted" check box above its explanation. Object names:
// "LeavePureWhiteUnprinted", "LeavePureWhiteExplanation".
#include <QWidget>

class QCheckBox;

namespace app {

class ProcessProfileAccessoryView : public QWidget {
 public:
  explicit ProcessProfileAccessoryView(bool checked, QWidget* parent = nullptr);
  bool isChecked() const;
  QCheckBox* checkBox() const { return checkBox_; }

 private:
  QCheckBox* checkBox_;
};

}  // namespace app
