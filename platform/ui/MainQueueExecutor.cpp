#include "platform/ui/MainQueueExecutor.hpp"

#include "platform/core/DispatchQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> installed{false};
}

void MainQueueExecutor::install() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  setMainQueueExecutor([app] {
    // Posting an event is safe from any thread; the slot runs on the main thread.
    QMetaObject::invokeMethod(app, [] { drainMainQueue(); }, Qt::QueuedConnection);
  });
  installed = true;
  // Work queued before the executor existed.
  QMetaObject::invokeMethod(app, [] { drainMainQueue(); }, Qt::QueuedConnection);
}

void MainQueueExecutor::uninstall() {
  setMainQueueExecutor({});
  installed = false;
}

bool MainQueueExecutor::isInstalled() { return installed; }

}  // namespace platform
