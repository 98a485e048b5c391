#pragma once

namespace app {

// What the application sets up once the QApplication and the presenters
// exist: the standard menus, every window's scene and the hooks between
// subsystems, then the launch sequence. main() calls it; so do the tests
// that walk the application as a user meets it. Main thread, once.
void launchApplication();

// The print history's "Reopen" opens the job in the layout window (part of
// launchApplication).
void installPrintJobReopening();

}  // namespace app
