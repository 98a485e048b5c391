#pragma once
#include "platform/ui/SceneWindow.hpp"

namespace app {

// The application's first window. On Linux it hosts the menu bar a Mac shows
// without a window, so it is that menu bar and one line saying where a new
// user starts: the chart to print and where its measurements open; nothing
// else. Its menu bar mirrors the application's menu model.
class MainWindow : public platform::SceneWindow {
  Q_OBJECT
 public:
  static constexpr const char* hint =
      "Print a test chart from File \u25B8 Load Test Chart, then open its measurements in Window \u25B8 "
      "Linearization\u2026";
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
