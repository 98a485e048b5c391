#pragma once

namespace app {

// SIGTERM and SIGINT end the application the way Quit does, from any state:
// the bytes the handler wrote are read, open alerts and dialogs are dismissed,
// every alert from then on is answered as refused (platform::refuseAlerts),
// and every event loop, nested ones included, ends with status 0. Main thread.
void quitForSignal();

// True once quitForSignal ran; a signal during the launch (while a launch
// alert was open) leaves main nothing to run.
bool quitWasRequested();

// Catches SIGTERM and SIGINT from here on: the handler only writes a byte to
// a pipe, which waits there for the event loop. Before anything slow starts,
// so a session ending during a loaded start still gets a clean quit. False
// when the pipe could not be made (the signals then end the process).
bool catchQuitSignals();
// Whether a caught signal waits in the pipe.
bool quitSignalPending();
// From the event loop on, a caught signal runs quitForSignal. Needs a
// QCoreApplication; after catchQuitSignals.
void watchQuitSignals();

}  // namespace app
