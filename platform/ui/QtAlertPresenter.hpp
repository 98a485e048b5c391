#pragma once
#include "platform/core/Presenters.hpp"

#include <functional>

class QWidget;

namespace platform {

// Alerts as Qt dialogs (AlertDialog). runModal blocks in a modal loop on the
// main thread; called from another thread it hops to the main thread and
// waits there. Once alerts are refused (platform::refuseAlerts) runModal
// answers without showing anything and a sheet's completion never runs.
class QtAlertPresenter : public AlertPresenter {
 public:
  AlertResponse runModal(const AlertRequest& request) override;
  // A sheet: modal to `window` only, returns at once; the completion runs on
  // the main thread when the user answers. Without a window the alert is
  // free-standing (application-modal), still without blocking.
  void beginSheet(const AlertRequest& request, QWidget* window, std::function<void(AlertResponse)> completion);
};

}  // namespace platform
