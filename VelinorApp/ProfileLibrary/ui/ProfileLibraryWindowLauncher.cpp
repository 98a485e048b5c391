/*
 * Registers a factory that makes the library window's controller, adds the menu item that opens
 * the window, and does the opening. The scene name and identifier are the same strings in
 * registerScene() and in the spec showLibrary() builds, so change them together. The menu action
 * calls the static showLibrary() and captures nothing.
 */
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"

#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryViewController.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/WindowLauncher.hpp"

namespace app {

ProfileLibraryWindowLauncher& ProfileLibraryWindowLauncher::shared() {
  static ProfileLibraryWindowLauncher launcher;
  return launcher;
}

void ProfileLibraryWindowLauncher::registerScene() {
  platform::SceneRegistry::shared().registerScene("ProfileLibraryScene", "ProfileLibraryViewController", [] {
    return std::make_unique<ProfileLibraryViewController>();
  });
}

void ProfileLibraryWindowLauncher::installMenuItem() {
  platform::MenuItem item;
  item.title = "Profile Library\u2026";
  item.objectName = "openProfileLibrary";
  item.target = this;
  item.action = [] { showLibrary(); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

ProfileLibraryViewController* ProfileLibraryWindowLauncher::showLibrary() {
  if (auto* open = platform::WindowLauncher::openWindowOf<ProfileLibraryViewController>()) {
    // The open window gets an empty spec, so the size and title below are given only for a new
    // one. Reloading then re-reads the folder.
    platform::WindowLauncher::show<ProfileLibraryViewController>({});
    open->reloadLibrary();
    return open;
  }
  platform::WindowSpec spec;
  spec.scene = "ProfileLibraryScene";
  spec.identifier = "ProfileLibraryViewController";
  spec.contentSize = QSize(720, 440);
  spec.title = "Profile Library";
  // No frame autosave: each new library window opens at 720 × 440.
  return platform::WindowLauncher::show<ProfileLibraryViewController>(spec);
}

}  // namespace app
