#include "platform/ui/SceneWindow.hpp"

#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MenuBarMirror.hpp"

#include <QMenuBar>

namespace platform {

SceneWindow::SceneWindow(std::unique_ptr<QWidget> controller, QWidget* parent)
    : SceneWindow(std::move(controller), MainMenu::shared(), parent) {}

SceneWindow::SceneWindow(std::unique_ptr<QWidget> controller, MainMenu& menu, QWidget* parent)
    : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  if (controller) {
    if (objectName().isEmpty() && !controller->objectName().isEmpty()) {
      setObjectName(controller->objectName() + "Window");
    }
    setCentralWidget(controller.release());
  }
  new MenuBarMirror(menuBar(), menu);
}

SceneWindow* SceneWindow::containing(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* window = qobject_cast<SceneWindow*>(w)) return window;
  }
  return nullptr;
}

void SceneWindow::setHidesOnClose(bool hides) {
  hidesOnClose_ = hides;
  setAttribute(Qt::WA_DeleteOnClose, !hides);
}

void SceneWindow::setContentSize(QSize size) {
  const int bar = menuBar() != nullptr ? menuBar()->sizeHint().height() : 0;
  resize(size.width(), size.height() + bar);
}

void SceneWindow::setFrameAutosaveName(const QString& name) { FrameAutosave::attach(this, name); }

void SceneWindow::bringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

}  // namespace platform
