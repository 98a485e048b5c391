#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Menu;

// One entry of the application's menu model. An item either runs its own
// `action`, or, when only `selector` is set, sends the selector down the
// responder chain of the active window (see Responder.hpp), which also
// decides whether the item is enabled.
struct MenuItem {
  std::string title;
  // Asked when the menu opens, for titles that follow state ("Undo Move Image").
  std::function<std::string()> titleProvider;
  std::function<void()> action;
  std::string selector;
  // Identity of the object the item works for; launchers use it to add an
  // item once. Never dereferenced.
  const void* target = nullptr;
  // Qt's portable key text ("Ctrl+Shift+Z"); empty for none.
  std::string keyEquivalent;
  // Enabled when absent; asked each time the menu opens and before the item
  // runs from its key equivalent.
  std::function<bool()> validate;
  std::function<bool()> checked;
  std::shared_ptr<Menu> submenu;
  bool separator = false;
  // Left out of the shown menu while set (the Window menu's opener of a
  // window that it lists as open).
  bool hidden = false;
  // The scene ("scene/identifier", see SceneRegistry) of the one kind of
  // window whose menu bar shows the item; every window's when empty.
  std::string ownerScene;
  // Object name of the mirrored QAction; the title when empty.
  std::string objectName;

  static MenuItem makeSeparator() {
    MenuItem item;
    item.separator = true;
    return item;
  }
};

}  // namespace platform
