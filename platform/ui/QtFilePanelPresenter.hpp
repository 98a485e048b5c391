#pragma once
#include "platform/core/Presenters.hpp"
#include "platform/ui/FilePanelDialog.hpp"

#include <functional>

class QWidget;

namespace platform {

// File panels as FilePanelDialog. runModal blocks in a modal loop on the main
// thread (hopping there from another thread).
class QtFilePanelPresenter : public FilePanelPresenter {
 public:
  FilePanelResponse runModal(const FilePanelRequest& request) override;
  FilePanelResponse runModal(const FilePanelRequest& request, FilePanelExtras extras);
  // Without blocking: the panel is modal to `window` (or free-standing
  // without one) and the completion runs on the main thread when it closes.
  // Returns the open panel, for changes while it is open.
  FilePanelDialog* begin(const FilePanelRequest& request, QWidget* window,
                         std::function<void(FilePanelResponse)> completion, FilePanelExtras extras = {});
};

}  // namespace platform
