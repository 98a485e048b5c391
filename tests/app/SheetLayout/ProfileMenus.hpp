#pragma once
// The profile menu a layout window pops up from a row or a button.
#include "platform/ui/TestHarness.hpp"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace sheettest {

// The window's profile menu on screen; none while none shows.
inline QMenu* shownProfileMenu(const QWidget& window) {
  QMenu* shown = nullptr;
  for (QMenu* menu : window.findChildren<QMenu*>("profileMenu"))
    if (menu->isVisible()) shown = menu;
  return shown;
}

// The menu's item of that title chosen, as a click on it does; the menu closes.
inline void chooseInMenu(QMenu* menu, const QString& title) {
  ASSERT_TRUE(menu);
  const auto actions = menu->findChildren<QAction*>();
  const auto found = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == title; });
  ASSERT_NE(found, actions.end()) << title.toStdString();
  (*found)->trigger();
  menu->close();
  platform::TestHarness::pump();
}

}  // namespace sheettest
