/*
 * Builds the scene around one Lab view and fills both point lists before the single update() call,
 * so the first drawing already has its data.
 */
#include "VelinorApp/MeasurementWindows/ui/TestLabVisViewController.hpp"

#include "VelinorApp/MeasurementWindows/ui/LabVisualizationView.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QVBoxLayout>

namespace app {

void TestLabVisViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<TestLabVisViewController>(); });
}

TestLabVisViewController::TestLabVisViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("TestLabVisViewController");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  labView_ = new LabVisualizationView(this);
  layout->addWidget(labView_);
  labView_->actualLabPoints = {{50, 10, 5}, {52, 12, 6}, {49, 9, 4}, {51, 11, 5.5}};
  // Point i pairs with point i above. The first three pairs differ by at most 0.3 in a coordinate;
  // the last is identical.
  labView_->predictedLabPoints = {{50.1, 10.2, 5.1}, {51.8, 11.7, 5.9}, {49.2, 9.1, 4.2}, {51, 11, 5.5}};
  labView_->update();
}

}  // namespace app
