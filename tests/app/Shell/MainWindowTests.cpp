#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

TEST(MainWindow, HasTheFourMenusInOrder) {
  app::MainWindow window;
  QStringList titles;
  for (QAction* action : window.menuBar()->actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"File", "Edit", "Window", "Help"}));
}
