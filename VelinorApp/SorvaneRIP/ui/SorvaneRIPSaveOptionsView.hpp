#pragma once
// The save panel's accessory for chrome profiles: draws SorvaneRIPSaveOptions
// and forwards the user's choices to it. Pop-up items carry their target's
// tag as item data. One view serves every re-shown panel of a save.

#include "VelinorApp/SorvaneRIP/SorvaneRIPSaveOptions.hpp"

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace app {

class SorvaneRIPSaveOptionsView : public QWidget {
  Q_OBJECT
 public:
  SorvaneRIPSaveOptionsView(const std::vector<SorvaneRIPQueue>& queues, const std::vector<std::string>& inkCodes,
                            bool offerUnspecified, QWidget* parent = nullptr);
  // Shows a save's options as they stand.
  explicit SorvaneRIPSaveOptionsView(SorvaneRIPSaveOptions options, QWidget* parent = nullptr);

  // The model with the view's current text read back into it.
  const SorvaneRIPSaveOptions& options();
  SorvaneRIPSaveTarget selectedTarget() { return options().selectedTarget(); }
  std::optional<std::string> resolution() { return options().resolution(); }

  QComboBox* printerPopup() const { return printerPopup_; }
  QComboBox* resolutionCombo() const { return resolutionCombo_; }
  QCheckBox* installCheckbox() const { return installCheckbox_; }

 private:
  void printerChanged(int index);
  void showModel();

  SorvaneRIPSaveOptions model_;
  QComboBox* printerPopup_;
  QComboBox* resolutionCombo_;
  QCheckBox* installCheckbox_;
  bool updating_ = false;
};

}  // namespace app
