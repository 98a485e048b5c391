/*
 * Runs the platform's modal file panel and returns its response with the check-box state, adding
 * the accessory only when a state was passed in.
 */
#include "VelinorApp/CurveFiles/ui/QtProcessProfileSavePanel.hpp"

#include "VelinorApp/CurveFiles/ui/ProcessProfileAccessoryView.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

#include <QCheckBox>
#include <QPointer>

namespace app {

ProcessProfileSavePanel::Answer QtProcessProfileSavePanel::run(const platform::FilePanelRequest& request,
                                                               std::optional<bool> checkBox) {
  platform::FilePanelExtras extras;
  QPointer<ProcessProfileAccessoryView> accessory;
  // Captured by reference below, so it must outlive the modal run.
  bool lastState = checkBox.value_or(false);
  if (checkBox) {
    accessory = new ProcessProfileAccessoryView(*checkBox);
    // The panel owns and deletes the accessory when it closes; keep its state.
    QObject::connect(accessory->checkBox(), &QCheckBox::toggled, [&lastState](bool on) { lastState = on; });
    extras.accessory = accessory;
  }
  platform::QtFilePanelPresenter presenter;
  Answer answer;
  answer.response = presenter.runModal(request, std::move(extras));
  // Once the accessory is deleted the QPointer is null and lastState answers; without a check box
  // that is false.
  answer.checkBoxOn = accessory ? accessory->isChecked() : lastState;
  return answer;
}

}  // namespace app
