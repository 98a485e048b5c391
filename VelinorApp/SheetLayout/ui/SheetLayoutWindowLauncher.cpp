#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/SceneWindow.hpp"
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
  installSaveSheetItem();
}

void SheetLayoutWindowLauncher::installSaveSheetItem() {
  auto file = platform::MainMenu::shared().menu("File");
  if (!file || file->itemWithTitle("Save Sheet…")) return;
  // Sent down the responder chain: only the layout window takes it, and only
  // while no render runs.
  platform::MenuItem save;
  save.title = "Save Sheet…";
  save.objectName = "saveSheet";
  save.selector = "saveSheet:";
  save.keyEquivalent = "Ctrl+S";
  std::size_t at = file->items().size();
  for (std::size_t i = 0; i < file->items().size(); ++i)
    if (file->items()[i]->selector == "print:" || file->items()[i]->title == "Close Window") {
      at = i;
      break;
    }
  file->insertItem(std::move(save), at);
  platform::MainMenu::shared().notifyChanged();
}

SheetLayoutViewController* SheetLayoutWindowLauncher::showLayoutWindow() {
  platform::WindowSpec spec;
  spec.scene = SheetLayoutViewController::sceneName;
  spec.identifier = SheetLayoutViewController::controllerIdentifier;
  spec.contentSize = QSize(1000, 760);
  // The window comes back where the user left it.
  spec.frameAutosaveName = "SorvanePrintLayoutWindow";
  spec.title = "Print Layout";
  const bool opensAnew = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>() == nullptr &&
                         !platform::FrameAutosave::hasSavedFrame(spec.frameAutosaveName);
  auto* window = platform::WindowLauncher::show<SheetLayoutViewController>(spec);
  // On a tall screen the side panel is shown whole rather than scrolled.
  if (window != nullptr && opensAnew) platform::SceneWindow::containing(window)->growToPreferredHeight();
  // Printed sheets are recorded in the store.
  tellReadOnlyStoreOnce(platform::defaultAlertPresenter());
  return window;
}

}  // namespace app
