#pragma once
#include "platform/ui/SceneWindow.hpp"

namespace app {

// The application's first window: empty until the subsystems' windows land.
// Its menu bar mirrors the application's menu model.
class MainWindow : public platform::SceneWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
