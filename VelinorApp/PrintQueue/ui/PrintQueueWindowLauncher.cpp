/*
 * Runs the print queue's start-up step and opens its window, both gated by the batch queue flag
 * kept in PrintHistoryWindowLauncher. That flag must therefore be set before install() runs. The
 * window is built through the scene registry, so registerScene() has to come before showQueue().
 */
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"

#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueViewController.hpp"
#include "VelinorApp/PrintQueue/ui/QueuedSheetPrinting.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/WindowLauncher.hpp"

namespace app {

PrintQueueWindowLauncher& PrintQueueWindowLauncher::shared() {
  static PrintQueueWindowLauncher launcher;
  return launcher;
}

void PrintQueueWindowLauncher::registerScene() {
  platform::SceneRegistry::shared().registerScene("PrintQueueScene", "PrintQueueViewController",
                                                  [] { return std::make_unique<PrintQueueViewController>(); });
}

void PrintQueueWindowLauncher::install() {
  if (!PrintHistoryWindowLauncher::features().batchQueue) return;
  QueuedSheetPrinting::install();
  // Without a store this step is skipped. An exception is dropped here, so the menu item is still
  // added when the old jobs could not be updated.
  if (auto database = SorvaneStore::shared().database()) try {
      PrintJobStore(database).failInterruptedJobs();
    } catch (...) {
    }
  platform::MenuItem item;
  item.title = "Print Queue\u2026";
  item.objectName = "openPrintQueue";
  item.keyEquivalent = "Ctrl+Shift+U";
  item.target = this;
  item.action = [] { showQueue(); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

PrintQueueViewController* PrintQueueWindowLauncher::showQueue() {
  // Checked again because callers can get here without the menu item.
  if (!PrintHistoryWindowLauncher::features().batchQueue) return nullptr;
  // An open window is reloaded explicitly; a new one loads its rows in its constructor and when
  // shown.
  if (auto* open = platform::WindowLauncher::openWindowOf<PrintQueueViewController>()) {
    platform::SceneWindow::containing(open)->bringToFront();
    open->reload();
    return open;
  }
  platform::WindowSpec spec;
  // Scene and identifier must match the names given in registerScene().
  spec.scene = "PrintQueueScene";
  spec.identifier = "PrintQueueViewController";
  spec.contentSize = QSize(880, 420);
  spec.frameAutosaveName = "SorvanePrintQueueWindow";
  spec.title = "Print Queue";
  return platform::WindowLauncher::show<PrintQueueViewController>(spec);
}

}  // namespace app
