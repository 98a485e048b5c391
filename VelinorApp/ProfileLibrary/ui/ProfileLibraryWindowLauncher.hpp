#pragma once

namespace app {

class ProfileLibraryViewController;

// Puts "Profile Library…" into the Window menu and opens the library window,
// or brings the open one forward. Main thread only.
class ProfileLibraryWindowLauncher {
 public:
  static ProfileLibraryWindowLauncher& shared();

  // Registers the window's scene ("ProfileLibraryScene" /
  // "ProfileLibraryViewController"); done once at launch.
  static void registerScene();
  // Adds the menu item once, however often it runs.
  void installMenuItem();
  // The library window's controller (reloaded when it was open already), or
  // null when the scene gives none.
  static ProfileLibraryViewController* showLibrary();
};

}  // namespace app
