#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <string>

namespace app {

SheetLayoutWindowLauncher& SheetLayoutWindowLauncher::shared() {
  static SheetLayoutWindowLauncher launcher;
  return launcher;
}

void SheetLayoutWindowLauncher::installMenuItem() {
  platform::MenuItem item;
  item.title = "Print Layout…";
  item.objectName = "openSheetLayout";
  item.target = this;
  item.action = [] { showLayoutWindow(); };
  // Without a Window menu the item gets a "Layout" menu of its own.
  platform::MainMenu::shared().installWindowItem(std::move(item), true, std::string("Layout"));
}

SheetLayoutViewController* SheetLayoutWindowLauncher::showLayoutWindow() {
  platform::WindowSpec spec;
  spec.scene = SheetLayoutViewController::sceneName;
  spec.identifier = SheetLayoutViewController::controllerIdentifier;
  spec.contentSize = QSize(1000, 760);
  // The window comes back where the user left it.
  spec.frameAutosaveName = "SorvanePrintLayoutWindow";
  spec.title = "Print Layout";
  auto* window = platform::WindowLauncher::show<SheetLayoutViewController>(spec);
  // Printed sheets are recorded in the store.
  tellReadOnlyStoreOnce(platform::defaultAlertPresenter());
  return window;
}

}  // namespace app
