#include "platform/ui/QtAlertPresenter.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/AlertDialog.hpp"

#include <QApplication>

namespace platform {

AlertResponse QtAlertPresenter::runModal(const AlertRequest& request) {
  return mainQueue().sync([&] {
    AlertDialog dialog(request, QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return dialog.response();
  });
}

void QtAlertPresenter::beginSheet(const AlertRequest& request, QWidget* window,
                                  std::function<void(AlertResponse)> completion) {
  auto* dialog = new AlertDialog(request, window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)](int) {
    if (completion) completion(dialog->response());
  });
  dialog->open();
}

}  // namespace platform
