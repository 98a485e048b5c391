#pragma once
#include "platform/ui/SceneWindow.hpp"

namespace app {

// The application's first window. On Linux it hosts the menu bar a Mac shows
// without a window, so it is that menu bar and one line saying where the
// windows and files open; nothing else. Its menu bar mirrors the
// application's menu model.
class MainWindow : public platform::SceneWindow {
  Q_OBJECT
 public:
  static constexpr const char* hint = "The windows open from the Window and Tools menus, files from File \u25B8 Open\u2026";
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
