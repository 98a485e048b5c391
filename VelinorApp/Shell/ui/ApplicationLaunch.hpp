#pragma once

namespace app {

// What the application sets up once the QApplication and the presenters
// exist: the standard menus, every window's scene and the hooks between
// subsystems, then the launch sequence. main() calls it; so do the tests
// that walk the application as a user meets it. Main thread, once.
void launchApplication();

// The end of main, once the event loop has ended and while the windows and
// the QApplication still exist: every background queue's work is let finish
// (loops that can stop early do). Work still running after 30 s ends the
// process here with `status`, so nothing runs on into the statics' ends.
void endApplication(int status);

// The print history's "Reopen" opens the job in the layout window (part of
// launchApplication).
void installPrintJobReopening();

}  // namespace app
