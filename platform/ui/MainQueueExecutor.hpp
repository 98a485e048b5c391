#pragma once

namespace platform {

// Runs the main queue on the Qt event loop: once installed, work queued on
// platform::mainQueue() from any thread is drained by the main thread's event
// loop (also inside modal dialogs). A blocking hop from a worker is
// `platform::mainQueue().sync(body)`, which runs the body inline when the
// caller is already on the main thread. Install after the QApplication
// exists; uninstall before it goes away.
class MainQueueExecutor {
 public:
  static void install();
  static void uninstall();
  static bool isInstalled();
};

}  // namespace platform
