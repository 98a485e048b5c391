#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"

#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QApplication>

namespace app {

namespace {

void reloadOpenHistoryWindows() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<platform::SceneWindow*>(top);
    if (window == nullptr || !window->isVisible()) continue;
    if (auto* controller = window->controllerAs<PrintHistoryViewController>()) controller->reload(false);
  }
}

PrintHistoryTransfer::Context filled(PrintHistoryTransfer::Context context) {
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

void PrintHistoryWindowLauncher::registerScene() {
  platform::SceneRegistry::shared().registerScene("PrintHistoryScene", "PrintHistoryViewController",
                                                  [] { return std::make_unique<PrintHistoryViewController>(); });
}

PrintHistoryViewController* PrintHistoryWindowLauncher::showPrintHistory() {
  platform::WindowSpec spec;
  spec.scene = "PrintHistoryScene";
  spec.identifier = "PrintHistoryViewController";
  spec.contentSize = QSize(900, 520);
  spec.frameAutosaveName = "SorvanePrintHistoryWindow";
  spec.title = "Print History";
  return platform::WindowLauncher::show<PrintHistoryViewController>(spec);
}

void PrintHistoryWindowLauncher::exportHistory(QWidget*, PrintHistoryTransfer::Context context) {
  PrintHistoryTransfer::exportHistory(filled(std::move(context)));
}

void PrintHistoryWindowLauncher::importHistory(QWidget*, PrintHistoryTransfer::Context context) {
  PrintHistoryTransfer::importHistory(filled(std::move(context)));
}

}  // namespace app
