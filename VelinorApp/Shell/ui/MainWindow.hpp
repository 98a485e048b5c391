#pragma once
#include <QMainWindow>

namespace app {

// The application's first window: empty until the subsystems' windows land.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace app
