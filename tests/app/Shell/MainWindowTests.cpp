/*
 * Checks the menu bar that a bare MainWindow builds in its constructor: its top-level titles, the
 * File menu's items, two menu actions and the undo manager.
 */
#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include "platform/ui/TestHarness.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QStringList titles(const QList<QAction*>& actions) {
  QStringList result;
  // A separator becomes "---", so an expected list pins where separators sit as well as the
  // titles.
  for (QAction* a : actions) result << (a->isSeparator() ? QString("---") : a->text());
  return result;
}

}  // namespace

TEST(MainWindow, HasTheFourMenusInOrder) {
  app::MainWindow window;
  EXPECT_EQ(titles(window.menuBar()->actions()), (QStringList{"File", "Edit", "Window", "Help"}));
}

TEST(MainWindow, MenusComeFromTheApplicationsMenuModel) {
  app::MainWindow window;
  ASSERT_NE(platform::TestHarness::menuAction(window.menuBar(), {"File", "Open Recent", "Clear Menu"}), nullptr);
  EXPECT_EQ(titles(window.menuBar()->findChild<QMenu*>("FileMenu")->actions()),
            (QStringList{"Open Recent", "---", "Close Window", "Quit"}));
  QAction* undo = platform::TestHarness::menuAction(window.menuBar(), {"Edit", "Undo"});
  // Must be an ASSERT: the next line dereferences the pointer, and an EXPECT would carry on with
  // null.
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  QAction* quit = platform::TestHarness::menuAction(window.menuBar(), {"File", "Quit"});
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->shortcut(), QKeySequence::fromString("Ctrl+Q"));
  EXPECT_NE(window.undoManager(), nullptr);
}
