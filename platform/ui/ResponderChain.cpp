/*
 * Finds who handles a menu selector by walking from a start widget up its parents and then to the
 * application responder. Validating and sending share one walk, so an item is enabled by the same
 * taker that would carry it out. Answers have three states: no value passes the selector on, while
 * true and false both end the walk, false meaning taken but disabled. The application responder
 * and the scoped start are global state.
 */
#include "platform/ui/ResponderChain.hpp"

#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/UndoManagerOwner.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <optional>

namespace platform {
namespace {

// Held as a plain pointer and never deleted here, so whoever sets it must keep it alive or set
// null first.
Responder* applicationResponder = nullptr;
QWidget* scopedStart = nullptr;

// What a text widget answers for a selector: nullopt when it does not take it.
template <class Edit>
std::optional<bool> textEditAnswer(Edit* edit, std::string_view selector, bool perform) {
  // Read before anything is performed, since cutting or deleting would clear the selection that
  // the answer reports.
  const bool readOnly = edit->isReadOnly();
  const bool hasSelection = edit->textCursor().hasSelection();
  if (selector == "copy:") {
    if (perform) edit->copy();
    return hasSelection;
  }
  if (selector == "cut:" || selector == "delete:") {
    if (perform) {
      // textCursor() returns a copy, but removing text through it edits the document itself.
      // Unlike cut(), this leaves the clipboard alone.
      if (selector == "cut:") edit->cut(); else edit->textCursor().removeSelectedText();
    }
    return hasSelection && !readOnly;
  }
  if (selector == "paste:") {
    if (perform) edit->paste();
    return !readOnly && edit->canPaste();
  }
  if (selector == "selectAll:") {
    if (perform) edit->selectAll();
    return true;
  }
  if (selector == "undo:") {
    if (perform) edit->undo();
    // An empty undo history gives false, not nullopt, so a text edit keeps the selector from its
    // parents even with nothing to undo.
    return edit->document()->isUndoAvailable();
  }
  if (selector == "redo:") {
    if (perform) edit->redo();
    return edit->document()->isRedoAvailable();
  }
  return std::nullopt;
}

std::optional<bool> lineEditAnswer(QLineEdit* edit, std::string_view selector, bool perform) {
  const bool readOnly = edit->isReadOnly();
  if (selector == "copy:") {
    if (perform) edit->copy();
    return edit->hasSelectedText();
  }
  if (selector == "cut:") {
    if (perform) edit->cut();
    return edit->hasSelectedText() && !readOnly;
  }
  if (selector == "delete:") {
    // Without a selection del() would remove the character after the cursor; walk() performs only
    // after a true answer, which needs a selection.
    if (perform) edit->del();
    return edit->hasSelectedText() && !readOnly;
  }
  if (selector == "paste:") {
    if (perform) edit->paste();
    // Only text on the clipboard counts here; an image alone leaves the item disabled.
    return !readOnly && !QGuiApplication::clipboard()->text().isEmpty();
  }
  if (selector == "selectAll:") {
    if (perform) edit->selectAll();
    return true;
  }
  // Only typing not yet committed is the field's to undo; once its window
  // took the text (and cleared isModified, as setText does) the window's
  // steps answer.
  if (!edit->isModified()) return std::nullopt;
  if (selector == "undo:") {
    if (perform) edit->undo();
    return edit->isUndoAvailable();
  }
  if (selector == "redo:") {
    if (perform) edit->redo();
    return edit->isRedoAvailable();
  }
  return std::nullopt;
}

// Text widgets return at once, so their own answer is final for this widget and the window and
// undo steps below are not tried on it. The QLineEdit case can still decline undo, and walk() then
// goes on to its parent.
std::optional<bool> builtInAnswer(QWidget* widget, std::string_view selector, bool perform) {
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return lineEditAnswer(line, selector, perform);
  if (auto* text = qobject_cast<QTextEdit*>(widget)) return textEditAnswer(text, selector, perform);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return textEditAnswer(plain, selector, perform);
  if (widget->isWindow()) {
    if (selector == "performClose:") {
      if (perform) widget->close();
      return true;
    }
    if (selector == "performMiniaturize:") {
      if (perform) widget->showMinimized();
      return true;
    }
  }
  // The nearest stack answers, a view's own before its window's, as the Edit
  // menu's titles name it (undoManagerFor).
  if (selector == "undo:" || selector == "redo:") {
    auto* owner = dynamic_cast<UndoManagerOwner*>(widget);
    UndoManager* undo = owner != nullptr ? owner->undoManager() : nullptr;
    // An owner that has no manager at the moment is passed over, so one further up can answer.
    if (undo == nullptr) return std::nullopt;
    const bool isUndo = selector == "undo:";
    const bool enabled = isUndo ? undo->canUndo() : undo->canRedo();
    if (perform && enabled) {
      if (isUndo) undo->undo(); else undo->redo();
    }
    // A manager with nothing to undo still answers false. The walk stops there, so an empty stack
    // in a view never lets the window's older steps be undone by surprise.
    return enabled;
  }
  return std::nullopt;
}

// Walks the chain; performs on the first taker when asked and enabled.
std::optional<bool> walk(std::string_view selector, QWidget* start, bool perform) {
  for (QWidget* w = start; w != nullptr; w = w->parentWidget()) {
    // A widget's own Responder is asked before the built-in answers and can so replace them. If it
    // takes the selector but validate() refuses, the walk ends without trying any parent.
    if (auto* responder = dynamic_cast<Responder*>(w); responder != nullptr && responder->respondsTo(selector)) {
      const bool enabled = responder->validate(selector);
      if (perform && enabled) responder->perform(selector);
      return enabled;
    }
    // Built-in answers are computed before performing, so validation and the
    // action agree.
    if (auto answer = builtInAnswer(w, selector, false)) {
      if (perform && *answer) builtInAnswer(w, selector, true);
      return answer;
    }
  }
  // Reached only when no widget took the selector, or at once when there is no start widget.
  if (applicationResponder != nullptr && applicationResponder->respondsTo(selector)) {
    const bool enabled = applicationResponder->validate(selector);
    if (perform && enabled) applicationResponder->perform(selector);
    return enabled;
  }
  return std::nullopt;
}

}  // namespace

// Asks lineEditAnswer() without performing, and any value counts, even false: the question is who
// owns undo, not whether a step is available. Other text edits own it always.
bool ResponderChain::textUndoAnswers(QWidget* start) {
  if (start == nullptr) start = defaultStart();
  if (auto* line = qobject_cast<QLineEdit*>(start)) return lineEditAnswer(line, "undo:", false).has_value();
  return qobject_cast<QTextEdit*>(start) != nullptr || qobject_cast<QPlainTextEdit*>(start) != nullptr;
}

// Each scope remembers the start before it, so nested scopes must end in reverse order of their
// creation, as local variables do.
ResponderChain::StartScope::StartScope(QWidget* start) : previous_(scopedStart) { scopedStart = start; }
ResponderChain::StartScope::~StartScope() { scopedStart = previous_; }

QWidget* ResponderChain::defaultStart() {
  if (scopedStart != nullptr) return scopedStart;
  // A menu bar holding the focus (its menu closed with Escape) is no
  // responder: the window's content is.
  if (QWidget* focus = QApplication::focusWidget(); focus && !qobject_cast<QMenuBar*>(focus)) return focus;
  QWidget* active = QApplication::activeWindow();
  // The walk only goes upwards, so starting at the window itself would miss a controller that is a
  // Responder.
  if (auto* scene = qobject_cast<SceneWindow*>(active); scene && scene->controller()) return scene->controller();
  return active;
}

bool ResponderChain::validate(std::string_view selector, QWidget* start) {
  // No taker and a disabled taker both come out as false.
  return walk(selector, start != nullptr ? start : defaultStart(), false).value_or(false);
}

bool ResponderChain::send(std::string_view selector, QWidget* start) {
  return walk(selector, start != nullptr ? start : defaultStart(), true).value_or(false);
}

void ResponderChain::setApplicationResponder(Responder* responder) { applicationResponder = responder; }

// Skips owners whose manager is null, as the walk for undo does, so the manager found here is the
// one that would answer if no text widget or Responder comes first.
UndoManager* undoManagerFor(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* owner = dynamic_cast<UndoManagerOwner*>(w)) {
      if (UndoManager* undo = owner->undoManager()) return undo;
    }
  }
  return nullptr;
}

}  // namespace platform
