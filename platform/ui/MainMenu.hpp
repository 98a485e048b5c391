#pragma once
#include "platform/ui/Menu.hpp"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The application's one menu model. Linux has no shared menu bar, so every
// window mirrors this model into its own QMenuBar (MenuBarMirror); top-level
// menus are the items of `root()`, each with a submenu.
class MainMenu : public QObject {
  Q_OBJECT
 public:
  static MainMenu& shared();
  MainMenu();

  Menu& root() { return *root_; }
  // The top-level menu with that title ("File", "Edit", "Window", "Help"),
  // or null.
  std::shared_ptr<Menu> menu(std::string_view title) const;
  // Appends a top-level menu (or returns the one with that title).
  std::shared_ptr<Menu> addMenu(const std::string& title);

  // What a window launcher does at launch: appends `item` to the Window menu,
  // after a separator when asked, unless an item with the same target is
  // already there. Without a Window menu, puts it into a top-level menu named
  // `fallbackMenu` (when given and not already present). Returns whether the
  // item was added.
  bool installWindowItem(MenuItem item, bool separatorBefore,
                         const std::optional<std::string>& fallbackMenu = std::nullopt);

  // Tells every mirror that items changed, so key equivalents stay current.
  void notifyChanged() { emit changed(); }
  // Back to an empty model (tests).
  void reset();

 signals:
  void changed();

 private:
  std::shared_ptr<Menu> root_;
};

}  // namespace platform
