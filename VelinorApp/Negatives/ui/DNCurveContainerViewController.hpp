#pragma once
#include <QWidget>

#include <string>

namespace app {

// The container of the digital-negative curve scenes: it opens the curve
// editor for a starter curve or for free editing. Before a segue it tells an
// editor destination which workflow it serves: starter-curve mode for
// "DNStarterCurve" and "SCDNStarterCurve", curve editor mode for
// "DNCurveEditor"; other segues and destinations are left alone.
class DNCurveContainerViewController : public QWidget {
 public:
  static constexpr const char* sceneName = "DNCurveContainerViewController";
  static constexpr const char* identifier = "DNCurveContainerViewController";
  static constexpr const char* title = "Digital Negative Curves";
  // Registers the scene and its Window menu item.
  static void registerScene();
  // Brings the container forward, or opens it.
  static DNCurveContainerViewController* showWindow();

  explicit DNCurveContainerViewController(QWidget* parent = nullptr);

  static void prepareForSegue(const std::string& segueIdentifier, QWidget* destination);
  // Opens the editor for the segue in a window of its own; the editor, or
  // null for another segue or when no editor scene is registered.
  QWidget* performSegue(const std::string& segueIdentifier);
};

}  // namespace app
