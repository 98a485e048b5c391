#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"

#include "platform/ui/MainMenu.hpp"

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

QWidget* SheetLayoutWindowLauncher::showLayoutWindow() { return nullptr; }

}  // namespace app
