#include "VelinorApp/Shell/ui/FileOpenHandlers.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "platform/ui/SceneWindow.hpp"

#include <QApplication>

namespace app::FileOpenHandlers {

bool printLayout(const std::filesystem::path& file) {
  // The router offers a file to the key window before the destinations; a
  // layout window that is key has had it and said no, so it is not asked twice.
  auto* key = qobject_cast<platform::SceneWindow*>(QApplication::activeWindow());
  const QWidget* offered = key ? key->controller() : nullptr;
  SheetLayoutViewController* layout = SheetLayoutWindowLauncher::showLayoutWindow();
  if (!layout || layout == offered) return false;
  return layout->openFile(file);
}

bool linearization(const std::filesystem::path& file) { return openLinearization(file); }

void useInPrintLayout(const std::filesystem::path& profile) {
  if (SheetLayoutViewController* layout = SheetLayoutWindowLauncher::showLayoutWindow())
    layout->openExternalFile(profile, std::nullopt);
}

}  // namespace app::FileOpenHandlers
