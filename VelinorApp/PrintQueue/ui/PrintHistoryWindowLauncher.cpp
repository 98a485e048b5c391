/*
 * Starts the print history feature, opens its window and completes the context that export and
 * import run with. Two process-wide flags hold the feature set, so setFeatures() has to run before
 * install(), which returns at once when job history is off. The window is opened by scene name,
 * which registerScene() must have made known first. Export and import both pass through filled(),
 * which adds the application's store and a callback that reloads the history windows on screen.
 */
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"

#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/MainMenu.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QApplication>

#include <atomic>

namespace app {

namespace {

std::atomic<bool> jobHistoryFlag{true};
std::atomic<bool> batchQueueFlag{false};

// Hidden windows and scenes with another controller are skipped. The reload does not ask to keep
// the selection, as the job list may be a different one after an import.
void reloadOpenHistoryWindows() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<platform::SceneWindow*>(top);
    if (window == nullptr || !window->isVisible()) continue;
    if (auto* controller = window->controllerAs<PrintHistoryViewController>()) controller->reload(false);
  }
}

PrintHistoryTransfer::Context filled(PrintHistoryTransfer::Context context) {
  // The database and source app are filled in as a pair: a caller that brings its own database
  // keeps its own source app, even an empty one.
  if (!context.database) {
    context.database = SorvaneStore::shared().database();
    context.sourceApp = SorvaneStore::shared().sourceApp();
  }
  if (!context.reloadHistoryWindows) context.reloadHistoryWindows = reloadOpenHistoryWindows;
  return context;
}

}  // namespace

PrintHistoryWindowLauncher& PrintHistoryWindowLauncher::shared() {
  static PrintHistoryWindowLauncher launcher;
  return launcher;
}

// The batch queue flag is also passed on to the render pool, so that the pool and features()
// agree.
void PrintHistoryWindowLauncher::setFeatures(Features features) {
  jobHistoryFlag = features.jobHistory;
  batchQueueFlag = features.batchQueue;
  PrintRenderPool::setBatchQueue(features.batchQueue);
}

PrintHistoryWindowLauncher::Features PrintHistoryWindowLauncher::features() {
  return {jobHistoryFlag.load(), batchQueueFlag.load()};
}

void PrintHistoryWindowLauncher::install(bool addingMenuItem) {
  if (!jobHistoryFlag) return;
  // With no open store there is nothing to backfill, but the menu item is still added. The queued
  // block holds its own copy of the database handle.
  if (auto database = SorvaneStore::shared().database()) {
    platform::DispatchQueue::global(platform::QoS::utility).async([database] {
      PrintJobCapture::backfillThumbnails(database);
    });
  }
  if (!addingMenuItem) return;
  platform::MenuItem item;
  item.title = "Print History\u2026";
  item.objectName = "openPrintHistory";
  item.keyEquivalent = "Ctrl+Shift+Y";
  item.target = this;
  item.action = [] { showPrintHistory(); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

void PrintHistoryWindowLauncher::registerScene() {
  platform::SceneRegistry::shared().registerScene("PrintHistoryScene", "PrintHistoryViewController",
                                                  [] { return std::make_unique<PrintHistoryViewController>(); });
}

PrintHistoryViewController* PrintHistoryWindowLauncher::showPrintHistory() {
  // The scene and identifier must match the names given in registerScene().
  platform::WindowSpec spec;
  spec.scene = "PrintHistoryScene";
  spec.identifier = "PrintHistoryViewController";
  spec.contentSize = QSize(900, 520);
  spec.frameAutosaveName = "SorvanePrintHistoryWindow";
  spec.title = "Print History";
  auto* window = platform::WindowLauncher::show<PrintHistoryViewController>(spec);
  tellReadOnlyStoreOnce(platform::defaultAlertPresenter());
  return window;
}

void PrintHistoryWindowLauncher::exportHistory(QWidget*, PrintHistoryTransfer::Context context) {
  PrintHistoryTransfer::exportHistory(filled(std::move(context)));
}

void PrintHistoryWindowLauncher::importHistory(QWidget*, PrintHistoryTransfer::Context context) {
  PrintHistoryTransfer::importHistory(filled(std::move(context)));
}

}  // namespace app
