#include "platform/ui/QtAlertPresenter.hpp"

#include "platform/core/AlertRefusal.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/AlertDialog.hpp"

#include <QApplication>

namespace platform {

AlertResponse QtAlertPresenter::runModal(const AlertRequest& request) {
  return mainQueue().sync([&] {
    // Quitting: an alert shown now would close unseen and answer for the user.
    if (alertsRefused()) return refusedResponse(request);
    AlertDialog dialog(request, QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return dialog.response();
  });
}

void QtAlertPresenter::beginSheet(const AlertRequest& request, QWidget* window,
                                  std::function<void(AlertResponse)> completion) {
  // Quitting: nobody answers, so nothing the answer would start is done.
  if (alertsRefused()) return;
  auto* dialog = new AlertDialog(request, window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)](int) {
    if (completion && !alertsRefused()) completion(dialog->response());
  });
  dialog->open();
}

}  // namespace platform
