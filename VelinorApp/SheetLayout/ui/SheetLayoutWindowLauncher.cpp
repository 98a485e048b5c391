#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/WindowLauncher.hpp"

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
  platform::MainMenu::shared().installWindowItem(std::move(item), true);
}

SheetLayoutViewController* SheetLayoutWindowLauncher::showLayoutWindow() {
  platform::WindowSpec spec;
  spec.scene = SheetLayoutViewController::sceneName;
  spec.identifier = SheetLayoutViewController::controllerIdentifier;
  spec.title = "Print Layout";
  return platform::WindowLauncher::show<SheetLayoutViewController>(spec);
}

}  // namespace app
