/*
 * Holds the menu tree and emits changed() after each change it makes itself, so that listeners can
 * follow.
 */
#include "platform/ui/MainMenu.hpp"

namespace platform {

MainMenu& MainMenu::shared() {
  static MainMenu* menu = new MainMenu;  // lives as long as the process
  return *menu;
}

MainMenu::MainMenu() : root_(std::make_shared<Menu>("Main Menu")) {}

std::shared_ptr<Menu> MainMenu::menu(std::string_view title) const { return root_->submenuWithTitle(title); }

std::shared_ptr<Menu> MainMenu::addMenu(const std::string& title) {
  if (auto existing = menu(title)) return existing;
  MenuItem item;
  item.title = title;
  item.submenu = std::make_shared<Menu>(title);
  root_->addItem(std::move(item));
  emit changed();
  return menu(title);
}

bool MainMenu::installWindowItem(MenuItem item, bool separatorBefore, const std::optional<std::string>& fallbackMenu) {
  if (auto window = menu("Window")) {
    // A null target never matches, so items without one are added on every call.
    if (window->hasItemWithTarget(item.target)) return false;
    if (separatorBefore) window->addSeparator();
    window->addItem(std::move(item));
    emit changed();
    return true;
  }
  // A title already taken at the top level refuses the item, whatever its target.
  if (!fallbackMenu || root_->itemWithTitle(*fallbackMenu)) return false;
  auto holder = addMenu(*fallbackMenu);
  holder->addItem(std::move(item));
  // addMenu() signalled while the menu was still empty.
  emit changed();
  return true;
}

void MainMenu::reset() {
  // Ends the old root, and with it references obtained from root().
  root_ = std::make_shared<Menu>("Main Menu");
  emit changed();
}

}  // namespace platform
