#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"

#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"

#include <QMetaProperty>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

void DNCurveContainerViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<DNCurveContainerViewController>(); });
}

DNCurveContainerViewController::DNCurveContainerViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("DNCurveContainerViewController");
  setWindowTitle("Digital Negative Curves");
  auto* layout = new QVBoxLayout(this);
  const struct {
    const char* segue;
    const char* title;
  } buttons[] = {{"DNStarterCurve", "Starter Curve…"},
                 {"SCDNStarterCurve", "Single-Channel Starter Curve…"},
                 {"DNCurveEditor", "Curve Editor…"}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.title, this);
    button->setObjectName(b.segue);
    const std::string segue = b.segue;
    connect(button, &QPushButton::clicked, this, [this, segue] { performSegue(segue); });
    layout->addWidget(button);
  }
  layout->addStretch();
}

void DNCurveContainerViewController::prepareForSegue(const std::string& segueIdentifier, QWidget* destination) {
  if (!destination || destination->metaObject()->indexOfProperty("isSCDN") < 0) return;
  if (segueIdentifier == "DNStarterCurve" || segueIdentifier == "SCDNStarterCurve")
    destination->setProperty("isSCDN", true);
  else if (segueIdentifier == "DNCurveEditor")
    destination->setProperty("isSCDN", false);
}

QWidget* DNCurveContainerViewController::performSegue(const std::string& segueIdentifier) {
  auto editor = platform::SceneRegistry::shared().instantiate(editorScene, editorIdentifier);
  if (!editor) return nullptr;
  prepareForSegue(segueIdentifier, editor.get());
  QWidget* destination = editor.get();
  auto* window = new platform::SceneWindow(std::move(editor));
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return destination;
}

}  // namespace app
