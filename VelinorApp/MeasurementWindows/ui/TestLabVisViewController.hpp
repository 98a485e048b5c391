#pragma once
// A scene that shows the Lab pair view with four fixed pairs, so its drawing
// can be looked at without a measurement. Registered; nothing opens it.

#include <QWidget>

namespace app {

class LabVisualizationView;

class TestLabVisViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "TestLabVisViewController";
  static constexpr const char* identifier = "TestLabVisViewController";
  static void registerScene();

  explicit TestLabVisViewController(QWidget* parent = nullptr);

  LabVisualizationView* labView() const { return labView_; }

 private:
  LabVisualizationView* labView_ = nullptr;  // a child, owned by this widget
};

}  // namespace app
