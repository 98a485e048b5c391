#pragma once
#include <QWidget>

#include <string>

namespace app {

// The container of the digital-negative curve scenes: it opens the curve
// editor for a starter curve or for free editing. Before a segue it tells an
// editor destination (one that declares the Qt property "isSCDN", as the
// curve editor's controller does) which workflow it serves: true for
// "DNStarterCurve" and "SCDNStarterCurve", false for "DNCurveEditor"; other
// segues and destinations are left alone.
class DNCurveContainerViewController : public QWidget {
 public:
  static constexpr const char* sceneName = "DNCurveContainerViewController";
  static constexpr const char* identifier = "DNCurveContainerViewController";
  // Where the segues lead.
  static constexpr const char* editorScene = "QuadEditor";
  static constexpr const char* editorIdentifier = "QuadEditorViewController";
  static void registerScene();

  explicit DNCurveContainerViewController(QWidget* parent = nullptr);

  static void prepareForSegue(const std::string& segueIdentifier, QWidget* destination);
  // Instantiates the editor scene, prepares it and shows it in a window of
  // its own; the destination, or null when no editor scene is registered.
  QWidget* performSegue(const std::string& segueIdentifier);
};

}  // namespace app
