#pragma once
#include "platform/ui/Menu.hpp"

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

class QMenu;
class QMenuBar;

namespace platform {

class MainMenu;

// Mirrors the menu model into one window's menu bar. The bar is rebuilt when
// the model reports a change; each menu is rebuilt and validated every time it
// opens (after its `needsUpdate`). An item that is disabled when its key
// equivalent fires does not run. QMenu object names are the title + "Menu"
// ("FileMenu", "Open RecentMenu"); QAction object names the item's
// objectName or title. An item with an owner scene is left out of the bars
// of windows from other scenes.
class MenuBarMirror : public QObject {
  Q_OBJECT
 public:
  MenuBarMirror(QMenuBar* bar, MainMenu& model);

  void rebuild();
  // Runs what opening the menu runs (needsUpdate, rebuild, validation); tests
  // use it instead of popping menus up.
  static void prepareToShow(QMenu* menu);

 private:
  void fill(QMenu* qmenu, const std::shared_ptr<Menu>& menu, bool validate);
  QWidget* chainStart() const;
  // "scene/identifier" of the bar's window controller, or empty.
  std::string windowScene() const;

  QPointer<QMenuBar> bar_;
  MainMenu& model_;
  // The window's focus before the bar took it (a menu closed with Escape
  // leaves the keyboard with the bar); the chain still starts there.
  QPointer<QWidget> focusBeforeBar_;
};

}  // namespace platform
