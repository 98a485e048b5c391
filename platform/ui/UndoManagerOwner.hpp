#pragma once

namespace platform {

class UndoManager;

// Implemented by windows (and views that keep their own stack) that offer an
// undo manager to the widgets inside them.
class UndoManagerOwner {
 public:
  virtual ~UndoManagerOwner() = default;
  virtual UndoManager* undoManager() = 0;
};

}  // namespace platform
