/*
 * Shows a file panel either blocking or left open, with a new FilePanelDialog for each request.
 * Both runModal forms end in one modal loop on the main queue and return the panel's response,
 * while begin opens the panel, returns it at once and hands the response to a completion when it
 * finishes.
 */
#include "platform/ui/QtFilePanelPresenter.hpp"

#include "platform/core/DispatchQueue.hpp"

#include <QApplication>

namespace platform {

FilePanelResponse QtFilePanelPresenter::runModal(const FilePanelRequest& request) { return runModal(request, {}); }

FilePanelResponse QtFilePanelPresenter::runModal(const FilePanelRequest& request, FilePanelExtras extras) {
  return mainQueue().sync([&] {
    FilePanelDialog panel(request, std::move(extras), QApplication::activeWindow());
    panel.setWindowModality(Qt::ApplicationModal);
    panel.exec();
    return panel.response();
  });
}

FilePanelDialog* QtFilePanelPresenter::begin(const FilePanelRequest& request, QWidget* window,
                                             std::function<void(FilePanelResponse)> completion,
                                             FilePanelExtras extras) {
  auto* panel = new FilePanelDialog(request, std::move(extras), window);
  // The panel deletes itself once closed, so the pointer begin returns must not be used after
  // that.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QObject::connect(panel, &QDialog::finished, panel, [panel, completion = std::move(completion)](int) {
    if (completion) completion(panel->response());
  });
  panel->open();
  return panel;
}

}  // namespace platform
