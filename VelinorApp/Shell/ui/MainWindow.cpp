#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include <QMenuBar>

namespace app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainWindow");
  setWindowTitle("Velinor");
  resize(900, 600);
  auto* bar = menuBar();
  for (const char* title : {"File", "Edit", "Window", "Help"}) {
    auto* menu = bar->addMenu(QString::fromUtf8(title));
    menu->setObjectName(QString::fromUtf8(title) + "Menu");
  }
  auto* quit = bar->findChild<QMenu*>("FileMenu")->addAction("Quit");
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);
}

}  // namespace app
