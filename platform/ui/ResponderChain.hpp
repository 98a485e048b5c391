#pragma once
#include "platform/ui/Responder.hpp"

#include <string_view>

class QWidget;

namespace platform {

class UndoManager;

// The chain a menu selector travels: from `start` (null: the focus widget, or
// the active window) up through its parents, with built-in answers for text
// fields ("cut:", "copy:", "paste:", "selectAll:", "delete:", and "undo:",
// "redo:" for a line edit only while it holds uncommitted typing:
// isModified()), "undo:"/"redo:" through the nearest undo manager owner (a
// view with a stack of its own, or the window), the window ("performClose:",
// "performMiniaturize:"), then the application's responder. Main thread only.
class ResponderChain {
 public:
  // Whether some responder takes the selector and enables it.
  static bool validate(std::string_view selector, QWidget* start = nullptr);
  // Sends it; false when no responder took it (or it was disabled).
  static bool send(std::string_view selector, QWidget* start = nullptr);
  // Whether "undo:" and "redo:" from `start` (null: the default start) go
  // to a text field's own typing rather than to an undo manager.
  static bool textUndoAnswers(QWidget* start = nullptr);
  // The last link of the chain (the application delegate); may be null.
  static void setApplicationResponder(Responder* responder);
  // The widget the chain starts from when no start is given: the one a
  // StartScope set, else the focus widget unless it is a menu bar, else the
  // active window's controller (or the window).
  static QWidget* defaultStart();

  // While it lives, chains without a start begin at `start` (a window's menu
  // bar sets its window while its menus are prepared).
  class StartScope {
   public:
    explicit StartScope(QWidget* start);
    ~StartScope();
    StartScope(const StartScope&) = delete;
    StartScope& operator=(const StartScope&) = delete;

   private:
    QWidget* previous_;
  };
};

// The undo manager of the window holding `widget` (see UndoManagerOwner), or
// null.
UndoManager* undoManagerFor(QWidget* widget);

}  // namespace platform
