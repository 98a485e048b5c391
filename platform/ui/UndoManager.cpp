/*
 * Collects undo handlers into groups and plays them back in reverse. Groups being built sit in
 * open_, innermost last, and move to a stack when the outermost one closes. While run() plays a
 * step, inverse_ points at the group that gathers the handlers' own registrations for the opposite
 * stack. The flags undoing_ and redoing_ steer groups closed meanwhile to the right side and keep
 * the redo stack from being cleared.
 */
#include "platform/ui/UndoManager.hpp"

#include <QTimer>

#include <algorithm>

namespace platform {

UndoManager::UndoManager(QObject* parent) : QObject(parent) {}

void UndoManager::registerUndo(const void* target, std::function<void()> handler) {
  if (!handler) return;
  // A handler that opens a group of its own bypasses this branch; its actions then reach the stack
  // through endUndoGrouping().
  if (inverse_ != nullptr && open_.empty()) {
    inverse_->actions.push_back({target, std::move(handler)});
    return;
  }
  if (!undoing_ && !redoing_) redoStack_.clear();
  if (open_.empty()) {
    open_.push_back({});
    if (groupsByEvent_) {
      eventGroupOpen_ = true;
      // Fires when control returns to the event loop, so registrations made until then share one
      // step. With `this` as context, the call is dropped if the manager is destroyed first.
      QTimer::singleShot(0, this, [this] { closeEventGroup(); });
    } else {
      // A loose registration without event grouping is a step of its own.
      open_.back().actions.push_back({target, std::move(handler)});
      endUndoGrouping();
      return;
    }
  }
  open_.back().actions.push_back({target, std::move(handler)});
  emit changed();
}

void UndoManager::setActionName(std::string name) {
  if (inverse_ != nullptr && open_.empty()) {
    inverse_->name = std::move(name);
  } else if (!open_.empty()) {
    // The name goes to the outermost group, the one that becomes the step, even when set from a
    // nested group.
    open_.front().name = std::move(name);
  } else if (undoing_ && !redoStack_.empty()) {
    redoStack_.back().name = std::move(name);
  } else if (!undoStack_.empty()) {
    undoStack_.back().name = std::move(name);
  }
  emit changed();
}

void UndoManager::beginUndoGrouping() {
  open_.push_back({});
}

void UndoManager::endUndoGrouping() {
  if (open_.empty()) return;
  Group group = std::move(open_.back());
  open_.pop_back();
  // A nested group dissolves into its parent, keeping the order of actions; its name is used only
  // if the parent has none.
  if (!open_.empty()) {
    auto& outer = open_.back();
    for (auto& action : group.actions) outer.actions.push_back(std::move(action));
    if (outer.name.empty()) outer.name = std::move(group.name);
    return;
  }
  eventGroupOpen_ = false;
  // A group without actions leaves no step behind, even if it was named.
  if (group.actions.empty()) return;
  if (redoing_ || !undoing_) {
    undoStack_.push_back(std::move(group));
  } else {
    redoStack_.push_back(std::move(group));
  }
  emit changed();
}

void UndoManager::closeEventGroup() {
  // While an explicit group is open inside the event group the level is 2, and nothing is closed
  // here.
  if (eventGroupOpen_ && open_.size() == 1) endUndoGrouping();
}

bool UndoManager::canUndo() const {
  if (!undoStack_.empty()) return true;
  // An open event group counts because undo() closes it into a step first.
  return open_.size() == 1 && eventGroupOpen_ && !open_.front().actions.empty();
}

bool UndoManager::canRedo() const { return !redoStack_.empty(); }

void UndoManager::undo() {
  closeEventGroup();
  if (!open_.empty() || undoStack_.empty()) return;
  run(undoStack_, true);
}

void UndoManager::redo() {
  closeEventGroup();
  if (!open_.empty() || redoStack_.empty()) return;
  run(redoStack_, false);
}

// The step leaves its stack before its handlers run. If A then B were registered, undo runs B then
// A; their inverses arrive as B', A', so redo runs A' then B' and restores the original order. The
// inverse inherits the step's name unless a handler sets another.
void UndoManager::run(std::vector<Group>& from, bool undoing) {
  Group group = std::move(from.back());
  from.pop_back();
  Group inverse;
  inverse.name = group.name;
  // Resets the state even if a handler throws, so inverse_ never outlives the local group it
  // points to.
  struct Reset {
    UndoManager* self;
    ~Reset() {
      self->undoing_ = false;
      self->redoing_ = false;
      self->inverse_ = nullptr;
    }
  } reset{this};
  undoing_ = undoing;
  redoing_ = !undoing;
  inverse_ = &inverse;
  for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it) it->handler();
  inverse_ = nullptr;
  if (!inverse.actions.empty()) (undoing ? redoStack_ : undoStack_).push_back(std::move(inverse));
  // Cleared before the signal, so that listeners see a finished undo and their registrations start
  // a new step.
  undoing_ = redoing_ = false;
  emit changed();
}

std::string UndoManager::undoActionName() const {
  if (!undoStack_.empty()) return undoStack_.back().name;
  if (!open_.empty()) return open_.front().name;
  return {};
}

std::string UndoManager::redoActionName() const {
  return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

namespace {
// An empty name gives just the verb; "Undo" with "Move" gives "Undo Move".
QString menuTitle(const char* verb, const std::string& name) {
  QString title = QString::fromUtf8(verb);
  if (!name.empty()) title += ' ' + QString::fromStdString(name);
  return title;
}
}  // namespace

QString UndoManager::undoMenuItemTitle() const { return menuTitle("Undo", undoActionName()); }
QString UndoManager::redoMenuItemTitle() const { return menuTitle("Redo", redoActionName()); }

void UndoManager::removeAllActions(const void* target) {
  auto strip = [target](std::vector<Group>& groups, bool dropEmpty) {
    for (auto& group : groups) {
      std::erase_if(group.actions, [target](const Action& a) { return a.target == target; });
    }
    if (dropEmpty) std::erase_if(groups, [](const Group& g) { return g.actions.empty(); });
  };
  strip(undoStack_, true);
  strip(redoStack_, true);
  // Open groups stay even when emptied, because a later endUndoGrouping() still expects to pop
  // them.
  strip(open_, false);
  if (inverse_ != nullptr) {
    std::erase_if(inverse_->actions, [target](const Action& a) { return a.target == target; });
  }
  emit changed();
}

void UndoManager::removeAllActions() {
  undoStack_.clear();
  redoStack_.clear();
  for (auto& group : open_) group.actions.clear();
  emit changed();
}

}  // namespace platform
