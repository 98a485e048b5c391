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

}  // namespace app
