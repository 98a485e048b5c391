#pragma once

namespace app {

class PrintQueueViewController;

// Opens the print queue window (one at most) and runs the queue's start-up
// step. Everything here is a no-op while the feature set's batchQueue flag
// (PrintHistoryWindowLauncher::features()) is clear. Main thread only.
class PrintQueueWindowLauncher {
 public:
  static PrintQueueWindowLauncher& shared();

  // Registers "PrintQueueScene" / "PrintQueueViewController".
  static void registerScene();
  // Run once after the store was opened: the worker and the render pool get
  // the normal way of printing a sheet, jobs a quit left "printing" become
  // failed as interrupted, and "Print Queue…" (Ctrl+Shift+U) joins the
  // Window menu once.
  void install();
  // The open window brought forward and reloaded, or a new one; null when
  // the flag is clear or the scene gives no controller.
  static PrintQueueViewController* showQueue();
};

}  // namespace app
