#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The undo stack of one window. Every undo step is a group of actions
// registered against a target (any object address, used only for identity),
// with an action name for the Edit menu. While an undo runs, registrations
// form the redo step, and the other way round, so a handler that registers its
// own inverse makes undo and redo alternate. Registrations outside an explicit
// group are collected into one group per turn of the event loop.
// Main thread only.
class UndoManager : public QObject {
  Q_OBJECT
 public:
  explicit UndoManager(QObject* parent = nullptr);

  // Registers one action. Outside an undo or redo this clears the redo stack.
  void registerUndo(const void* target, std::function<void()> handler);
  // Names the step being built (or, with no step open, the last one).
  void setActionName(std::string name);

  void beginUndoGrouping();
  // Closes the innermost group; does nothing when none is open.
  void endUndoGrouping();
  int groupingLevel() const { return static_cast<int>(open_.size()); }
  // On by default: loose registrations are grouped until the event loop turns.
  void setGroupsByEvent(bool on) { groupsByEvent_ = on; }

  bool canUndo() const;
  bool canRedo() const;
  // Closes a still-open event group first, then runs the last step's actions
  // in reverse order. Does nothing when there is nothing to undo.
  void undo();
  void redo();
  bool isUndoing() const { return undoing_; }
  bool isRedoing() const { return redoing_; }

  std::string undoActionName() const;
  std::string redoActionName() const;
  // "Undo" or "Undo " + name, as the Edit menu shows it; likewise for Redo.
  QString undoMenuItemTitle() const;
  QString redoMenuItemTitle() const;

  // Drops every action of the target (a view leaving its window); steps left
  // empty disappear.
  void removeAllActions(const void* target);
  void removeAllActions();

 signals:
  void changed();

 private:
  struct Action {
    const void* target;
    std::function<void()> handler;
  };
  struct Group {
    std::vector<Action> actions;
    std::string name;
  };
  void closeEventGroup();
  void run(std::vector<Group>& from, bool undoing);

  std::vector<Group> undoStack_;
  std::vector<Group> redoStack_;
  std::vector<Group> open_;
  bool eventGroupOpen_ = false;
  bool groupsByEvent_ = true;
  bool undoing_ = false;
  bool redoing_ = false;
  // The step an undo or redo is building for the opposite stack.
  Group* inverse_ = nullptr;
};

}  // namespace platform
