/*
 * Shows a small window whose two buttons each open the curve editor in a window of its own.
 * registerScene makes the scene and its menu item known, and the menu action calls showWindow. A
 * click passes its segue name to performSegue, which creates the editor and hands it to a new
 * window, while prepareForSegue sets the mode on an editor that already exists.
 */
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"

#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace app {

void DNCurveContainerViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<DNCurveContainerViewController>(); });
  platform::MenuItem item;
  item.title = std::string(title) + "…";
  item.objectName = "showDNCurveContainer";
  // The address of a static stays valid and distinct for the whole run, so it can serve as the
  // item's target; the value is not used here.
  static const char menuTag = 0;
  item.target = &menuTag;
  item.action = [] { showWindow(); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

DNCurveContainerViewController* DNCurveContainerViewController::showWindow() {
  platform::WindowSpec spec;
  spec.scene = sceneName;
  spec.identifier = identifier;
  spec.title = title;
  // Room for the buttons and the menu bar.
  spec.contentSize = QSize(380, 150);
  return platform::WindowLauncher::show<DNCurveContainerViewController>(spec);
}

DNCurveContainerViewController::DNCurveContainerViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("DNCurveContainerViewController");
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  const struct {
    const char* segue;
    const char* title;
  } buttons[] = {// Both starter segues open the same starter setup: one button for it.
                 {"DNStarterCurve", "Starter Curve…"},
                 {"DNCurveEditor", "Curve Editor…"}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.title, this);
    button->setObjectName(b.segue);
    // The click handler captures its own copy, since b is gone once the loop ends.
    const std::string segue = b.segue;
    connect(button, &QPushButton::clicked, this, [this, segue] { performSegue(segue); });
    layout->addWidget(button);
  }
  layout->addStretch();
}

void DNCurveContainerViewController::prepareForSegue(const std::string& segueIdentifier, QWidget* destination) {
  // The cast gives null for a null destination as well as for another kind of widget, so both end
  // at the next line.
  auto* editor = dynamic_cast<QuadEditorViewController*>(destination);
  if (!editor) return;
  if (segueIdentifier == "DNStarterCurve" || segueIdentifier == "SCDNStarterCurve")
    editor->isSCDN = true;
  else if (segueIdentifier == "DNCurveEditor")
    editor->isSCDN = false;
}

QWidget* DNCurveContainerViewController::performSegue(const std::string& segueIdentifier) {
  // The editor takes its mode before its view is set up.
  auto editor = QuadEditorViewController::instantiateForSegue(segueIdentifier);
  if (!editor) return nullptr;
  // Taken before the move, after which editor no longer holds the widget.
  QWidget* destination = editor.get();
  auto* window = new platform::SceneWindow(std::move(editor));
  // Nothing here keeps a pointer to the window, so it has to free itself when closed.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->bringToFront();
  return destination;
}

}  // namespace app
