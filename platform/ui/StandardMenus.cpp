#include "platform/ui/StandardMenus.hpp"

#include "platform/ui/CloseQuery.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/UndoManager.hpp"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>

namespace platform {
namespace {

MenuItem selectorItem(std::string title, std::string selector, std::string key = {}) {
  MenuItem item;
  item.title = std::move(title);
  item.selector = std::move(selector);
  item.keyEquivalent = std::move(key);
  return item;
}

// The Edit menu names the step of the window the chain starts from, or
// none while a text field's own typing is what Undo takes back.
std::string undoTitle(bool undo) {
  if (ResponderChain::textUndoAnswers()) return undo ? "Undo" : "Redo";
  UndoManager* manager = undoManagerFor(ResponderChain::defaultStart());
  if (manager == nullptr) return undo ? "Undo" : "Redo";
  return (undo ? manager->undoMenuItemTitle() : manager->redoMenuItemTitle()).toStdString();
}

constexpr const char* openWindowItemName = "openWindowItem";

// The Window menu ends with the open windows, by title; the front one is
// checked and choosing one brings it forward. An item above that opens a
// window of the same title is left out while that window is listed, so
// each window appears once; the listed window then stands for that item and
// does what it does (its launcher may refresh the window it brings forward).
// Rebuilt each time it opens.
void listOpenWindows(Menu& menu) {
  for (auto items = menu.items(); const auto& item : items)
    if (item->objectName == openWindowItemName) menu.removeItem(item);
  std::vector<SceneWindow*> windows;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<SceneWindow*>(top); window && window->isVisible() && !window->windowTitle().isEmpty())
      windows.push_back(window);
  std::sort(windows.begin(), windows.end(), [](SceneWindow* a, SceneWindow* b) {
    return a->windowTitle().localeAwareCompare(b->windowTitle()) < 0;
  });
  std::map<QString, std::function<void()>> openers;
  for (const auto& item : menu.items()) {
    if (item->separator || item->submenu) continue;
    QString title = QString::fromStdString(item->title);
    if (title.endsWith(QChar(0x2026))) title.chop(1);  // "Linearization…" opens "Linearization"
    const auto shown = std::count_if(windows.begin(), windows.end(), [&](SceneWindow* w) { return w->windowTitle() == title; });
    item->hidden = shown > 0;
    // With two windows of that title the opener could not tell which.
    if (shown == 1 && item->action) openers.emplace(title, item->action);
  }
  for (SceneWindow* window : windows) {
    MenuItem item;
    item.title = window->windowTitle().toStdString();
    item.objectName = openWindowItemName;
    QPointer<SceneWindow> guard(window);
    const auto opener = openers.find(window->windowTitle());
    item.action = [guard, open = opener == openers.end() ? std::function<void()>() : opener->second] {
      if (!guard) return;
      if (open) open();
      // The opener may have found another window of its kind first.
      if (guard) guard->bringToFront();
    };
    item.checked = [guard] { return guard && guard->isActiveWindow(); };
    if (menu.items().empty() || menu.items().back()->objectName != openWindowItemName) {
      MenuItem separator = MenuItem::makeSeparator();
      separator.objectName = openWindowItemName;
      menu.addItem(std::move(separator));
    }
    menu.addItem(std::move(item));
  }
}

}  // namespace

void installStandardMenus(MainMenu& menu) {
  if (menu.menu("File")) return;
  auto file = menu.addMenu("File");
  MenuItem recent;
  recent.title = "Open Recent";
  recent.submenu = std::make_shared<Menu>("Open Recent");
  recent.submenu->needsUpdate = [](Menu& m) { RecentDocuments::shared().fillMenu(m); };
  file->addItem(std::move(recent));
  file->addSeparator();
  file->addItem(selectorItem("Close Window", "performClose:", "Ctrl+W"));
  MenuItem quit;
  quit.title = "Quit";
  quit.keyEquivalent = "Ctrl+Q";
  quit.action = [] { CloseQuery::quitAfterAsking(); };
  file->addItem(std::move(quit));

  auto edit = menu.addMenu("Edit");
  auto undo = selectorItem("Undo", "undo:", "Ctrl+Z");
  undo.titleProvider = [] { return undoTitle(true); };
  edit->addItem(std::move(undo));
  auto redo = selectorItem("Redo", "redo:", "Ctrl+Shift+Z");
  redo.titleProvider = [] { return undoTitle(false); };
  edit->addItem(std::move(redo));
  edit->addSeparator();
  edit->addItem(selectorItem("Cut", "cut:", "Ctrl+X"));
  edit->addItem(selectorItem("Copy", "copy:", "Ctrl+C"));
  edit->addItem(selectorItem("Paste", "paste:", "Ctrl+V"));
  edit->addItem(selectorItem("Delete", "delete:"));
  edit->addItem(selectorItem("Select All", "selectAll:", "Ctrl+A"));

  auto window = menu.addMenu("Window");
  window->addItem(selectorItem("Minimize", "performMiniaturize:", "Ctrl+M"));
  window->needsUpdate = [](Menu& m) { listOpenWindows(m); };

  menu.addMenu("Help");
  menu.notifyChanged();
}

}  // namespace platform
