/*
 * Shows alerts and file panels through whichever presenter is given. The Qt presenters take the
 * window and completion directly; others have only a blocking call, which is queued on the main
 * queue so the caller returns first.
 */
#include "platform/ui/Sheets.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

#include <QApplication>
#include <QWidget>

namespace platform {

void Sheets::beginAlert(AlertPresenter& presenter, const AlertRequest& request, QWidget* window,
                        std::function<void(AlertResponse)> completion) {
  if (auto* qt = dynamic_cast<QtAlertPresenter*>(&presenter)) {
    qt->beginSheet(request, window, std::move(completion));
    return;
  }
  // The request is copied but the presenter is captured by reference, so it must outlive the
  // queued block.
  mainQueue().async([&presenter, request, completion = std::move(completion)] {
    const AlertResponse response = presenter.runModal(request);
    if (completion) completion(response);
  });
}

void Sheets::beginPanel(FilePanelPresenter& presenter, const FilePanelRequest& request, QWidget* window,
                        std::function<void(FilePanelResponse)> completion, FilePanelExtras extras) {
  if (auto* qt = dynamic_cast<QtFilePanelPresenter*>(&presenter)) {
    qt->begin(request, window, std::move(completion), std::move(extras));
    return;
  }
  QWidget* accessory = extras.accessory;
  mainQueue().async([&presenter, request, accessory, completion = std::move(completion)] {
    const FilePanelResponse response = presenter.runModal(request);
    if (completion) completion(response);
    // Deleted after the completion, which may still read the accessory's state; deleting null does
    // nothing.
    delete accessory;
  });
}

void Sheets::beep() { QApplication::beep(); }

}  // namespace platform
