#pragma once
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"

#include <QApplication>
#include <QSize>
#include <QString>

#include <string>

namespace platform {

// How a launcher makes its window when none is open.
struct WindowSpec {
  std::string scene;
  std::string identifier;
  QSize contentSize;
  // Applied after the content size, so a saved frame wins.
  QString frameAutosaveName;
  QString title;
  bool hidesOnClose = false;
};

// Brings the open window whose controller is a `Controller` forward (also a
// hidden one), or instantiates the scene into a new SceneWindow and shows
// it. Returns the controller, or null when the scene gives no `Controller`.
class WindowLauncher {
 public:
  template <class Controller>
  static Controller* openWindowOf() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<SceneWindow*>(top);
      // A closed window waiting for deletion is hidden and does not hide on close.
      if (window == nullptr || (!window->isVisible() && !window->hidesOnClose())) continue;
      if (auto* controller = window->controllerAs<Controller>()) return controller;
    }
    return nullptr;
  }

  template <class Controller>
  static Controller* show(const WindowSpec& spec) {
    if (auto* controller = openWindowOf<Controller>()) {
      SceneWindow::containing(controller)->bringToFront();
      return controller;
    }
    auto controller = SceneRegistry::shared().instantiateAs<Controller>(spec.scene, spec.identifier);
    if (!controller) return nullptr;
    Controller* raw = controller.get();
    auto* window = new SceneWindow(std::unique_ptr<QWidget>(controller.release()));
    configure(*window, spec);
    window->bringToFront();
    return raw;
  }

  static void configure(SceneWindow& window, const WindowSpec& spec);
};

}  // namespace platform
