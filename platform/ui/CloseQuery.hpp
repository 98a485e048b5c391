#pragma once
#include <QEvent>

namespace platform {

// Quitting asks before it closes anything: every shown window receives a
// CloseQuery, and a window with a question (unsaved work) asks it there and
// ignores the event to stay open. Only when no window refused do the windows
// close; while they do, quitConfirmed() is true and a window that asks on
// its close event lets it pass, its question already answered. Main thread.
class CloseQuery : public QEvent {
 public:
  CloseQuery();
  static QEvent::Type eventType();

  // Asks every shown window, the active one first; when none refuses,
  // closes them all and ends the event loop. False when one refused: then
  // nothing was closed.
  static bool quitAfterAsking();
  static bool quitConfirmed();
};

}  // namespace platform
