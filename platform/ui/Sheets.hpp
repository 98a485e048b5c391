#pragma once
#include "platform/core/Presenters.hpp"
#include "platform/ui/FilePanelDialog.hpp"

#include <functional>

class QWidget;

namespace platform {

// Non-blocking alerts and panels for windows, through whatever presenter the
// window was given. With the Qt presenters they are window-modal sheets (or
// free-standing without a window); with any other presenter (a test's
// ScriptedPresenter) its modal answer is handed to the completion on the
// next turn of the main queue, so callers see the same order of events.
// The completion always runs on the main thread, after the call returned.
class Sheets {
 public:
  static void beginAlert(AlertPresenter& presenter, const AlertRequest& request, QWidget* window,
                         std::function<void(AlertResponse)> completion);
  // The extras' accessory stays alive until the completion has run.
  static void beginPanel(FilePanelPresenter& presenter, const FilePanelRequest& request, QWidget* window,
                         std::function<void(FilePanelResponse)> completion, FilePanelExtras extras = {});
  // The system's alert sound.
  static void beep();
};

}  // namespace platform
