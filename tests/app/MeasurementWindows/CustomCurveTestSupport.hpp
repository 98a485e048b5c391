#pragma once
// What the custom curve window tests share: CIE lightness and luminance for
// their printing models, and the component curve editor sheet Save opens.

#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"

#include <QApplication>

#include <cmath>

namespace customcurve_test {

// Relative luminance Y (paper white 1) of an L*, and back.
inline double luminance(double L) {
  const double f = (L + 16) / 116;
  return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29);
}
inline double lightnessOf(double Y) {
  const double f = Y > std::pow(6.0 / 29, 3) ? std::cbrt(Y) : Y / (3 * (6.0 / 29) * (6.0 / 29)) + 4.0 / 29;
  return 116 * f - 16;
}

// The component curve editor sheet Save opens, once it shows; null without one.
inline platform::SceneWindow* componentEditorSheet() {
  platform::SceneWindow* sheet = nullptr;
  platform::TestHarness::waitUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<platform::SceneWindow*>(top);
          s && s->isVisible() && s->controllerAs<app::ComponentCurveEditorViewController>())
        sheet = s;
    return sheet != nullptr;
  });
  return sheet;
}

}  // namespace customcurve_test
