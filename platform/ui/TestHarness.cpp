/*
 * Drives widgets by building Qt events and sending them straight to the receiver, without the
 * system's pointer or keyboard. The handlers have run by the time a sender returns, but work they
 * queue needs pump() or waitUntil(). dragFiles() and dropFiles() share the search for an accepting
 * widget and the offer made to it. Dialogs are answered from a timer, because a blocking modal
 * loop holds up the code that opened it.
 */
#include "platform/ui/TestHarness.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/MenuBarMirror.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace platform {

// The queue is drained again after the events, so that work posted by an event handler runs in the
// same pass. Event processing is limited to about 20 ms, which keeps a steady stream of events
// from holding the caller.
void TestHarness::pump() {
  drainMainQueue();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  drainMainQueue();
}

bool TestHarness::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout.count());
  while (!condition()) {
    // The condition gets a last look after the deadline, since the final pump may have fulfilled
    // it. With a zero timeout it is still checked.
    if (deadline.hasExpired()) return condition();
    pump();
    // processEvents() does not reliably carry out deleteLater(), so deferred deletions are sent
    // explicitly; otherwise a condition waiting for an object to disappear could run into the
    // timeout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::yieldCurrentThread();
  }
  return true;
}

namespace {

// Starts at the deepest child under the point and climbs through the parents until one accepts
// drops, going no higher than the given widget. A label inside an accepting panel thus resolves to
// the panel. On success `local` holds the point in the target's coordinates; on null it is left
// untouched.
QWidget* dropTarget(QWidget* widget, QPoint at, QPoint& local) {
  QWidget* target = widget->childAt(at);
  if (target == nullptr) target = widget;
  while (target != nullptr && !target->acceptDrops() && target != widget) target = target->parentWidget();
  if (target == nullptr || !target->acceptDrops()) return nullptr;
  local = target->mapFrom(widget, at);
  return target;
}

// Offers the data as an enter followed by one move, and both must be accepted. A refused enter
// ends the offer, so no move is sent.
bool enter(QWidget* target, QPoint local, QMimeData* data) {
  QDragEnterEvent enterEvent(local, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                             Qt::NoModifier);
  QApplication::sendEvent(target, &enterEvent);
  if (!enterEvent.isAccepted()) return false;
  QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
  // The move starts out accepted with the action chosen on enter, so a widget that handles only
  // the enter event still counts as accepting, while one that ignores the move can refuse this
  // position.
  move.setDropAction(enterEvent.dropAction());
  move.accept();
  QApplication::sendEvent(target, &move);
  return move.isAccepted();
}

}  // namespace

bool TestHarness::dragFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files) {
  QPoint local;
  QWidget* target = dropTarget(widget, at, local);
  if (target == nullptr) return false;
  std::unique_ptr<QMimeData> data(FileDrag::makeMimeData(files));
  const bool accepted = enter(target, local, data.get());
  // The leave is sent whether or not the files were accepted, so the target can take back any
  // highlighting; no drop follows.
  QDragLeaveEvent leave;
  QApplication::sendEvent(target, &leave);
  return accepted;
}

bool TestHarness::dropFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files) {
  QPoint local;
  QWidget* target = dropTarget(widget, at, local);
  if (target == nullptr) return false;
  std::unique_ptr<QMimeData> data(FileDrag::makeMimeData(files));
  // A refused offer ends with a leave instead of a drop. After an accepted one the drop itself
  // ends the drag, and its own acceptance is the result.
  if (!enter(target, local, data.get())) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return false;
  }
  QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QWidget* TestHarness::clickAt(QWidget* window, QPoint at) {
  QWidget* target = window->childAt(at);
  if (target == nullptr) target = window;
  // The event carries the point in the target's coordinates, while the global position is computed
  // from the window, so both describe the same spot.
  const QPointF local = target->mapFrom(window, at);
  const QPointF global = window->mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  return target;
}

void TestHarness::dragMouse(QWidget* widget, QPoint from, QPoint to, int steps, Qt::MouseButton button,
                            Qt::KeyboardModifiers modifiers) {
  const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
  };
  send(QEvent::MouseButtonPress, QPointF(from), button);
  // At least one move is sent, even for zero or negative steps, and the last one lands exactly on
  // `to`. From (0,0) to (10,0) in 4 steps the moves are at x = 2.5, 5, 7.5 and 10.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    const QPointF at = QPointF(from) + (QPointF(to) - QPointF(from)) * (double(i) / steps);
    // A move names no button as its cause and reports the held one in the button state, as Qt does
    // for real moves.
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, button, modifiers);
    QApplication::sendEvent(widget, &move);
  }
  send(QEvent::MouseButtonRelease, QPointF(to), Qt::NoButton);
}

void TestHarness::mouse(QWidget* widget, MouseStep step, QPointF at, Qt::KeyboardModifiers modifiers) {
  const QEvent::Type type = step == MouseStep::press  ? QEvent::MouseButtonPress
                            : step == MouseStep::move ? QEvent::MouseMove
                                                      : QEvent::MouseButtonRelease;
  const Qt::MouseButton button = step == MouseStep::move ? Qt::NoButton : Qt::LeftButton;
  // The held buttons describe the state after the event: the left button is included on press and
  // already gone on release.
  const Qt::MouseButtons held = step == MouseStep::release ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(widget, &event);
}

void TestHarness::rightClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers) {
  const QPointF local(at);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, modifiers);
  QApplication::sendEvent(widget, &press);
  // Sent explicitly, because a synthetic right press sent with sendEvent() does not produce a
  // context-menu event by itself.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global.toPoint(), modifiers);
  QApplication::sendEvent(widget, &menu);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &release);
}

void TestHarness::pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

void TestHarness::holdModifier(QWidget* widget, Qt::Key key, bool down) {
  Qt::KeyboardModifiers flag = Qt::NoModifier;
  if (key == Qt::Key_Alt) flag = Qt::AltModifier;
  if (key == Qt::Key_Shift) flag = Qt::ShiftModifier;
  if (key == Qt::Key_Control) flag = Qt::ControlModifier;
  if (key == Qt::Key_Meta) flag = Qt::MetaModifier;
  // The modifiers describe the state after the change, so pressing Shift carries ShiftModifier and
  // releasing it carries none. Other modifiers are not remembered between calls, and a key outside
  // the four above carries no flag.
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, key, down ? flag : Qt::NoModifier);
  // Key events reach the window first, where modifier monitors listen.
  QWindow* window = widget->window()->windowHandle();
  // A widget whose window has no native handle yet gets the event directly.
  if (window != nullptr)
    QApplication::sendEvent(window, &event);
  else
    QApplication::sendEvent(widget, &event);
}

// Walks down one title at a time, matching the full text; the first match wins and a missing title
// gives null.
QAction* TestHarness::menuAction(QMenuBar* bar, const std::vector<QString>& titles) {
  if (bar == nullptr || titles.empty()) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& title : titles) {
    found = nullptr;
    for (QAction* action : actions) {
      // Menus show their titles' ampersands doubled (no mnemonics).
      if (QString(action->text()).replace("&&", "&") == title) {
        found = action;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    if (QMenu* menu = found->menu()) {
      // The opening has to run before the actions are read, since it may rebuild them. It also
      // runs for a menu named by the last title, so the caller finds its entries up to date.
      MenuBarMirror::prepareToShow(menu);
      actions = menu->actions();
    }
  }
  return found;
}

// An active modal dialog takes precedence, then a visible top-level one, then dialogs found among
// the children of top-level widgets.
QDialog* TestHarness::visibleDialog() {
  if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return modal;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
  }
  // Sheets are children of their window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QDialog* dialog : top->findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
  }
  return nullptr;
}

// Returns at once and leaves a 10 ms timer behind, which keeps firing inside a nested modal loop.
// If no dialog shows up within ten seconds it gives up without calling `answer`.
void TestHarness::answerNextDialog(std::function<void(QDialog*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QDeadlineTimer deadline(10000);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer), deadline] {
    if (QDialog* dialog = visibleDialog()) {
      // Stopped before the answer runs, because the answer may spin an event loop in which another
      // tick would answer twice. deleteLater() keeps the timer, and with it this running lambda,
      // alive until the call is over.
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

bool TestHarness::saveScreenshot(QWidget* widget, const std::filesystem::path& png) {
  if (widget == nullptr) return false;
  // A widget that was never shown may lack its style and layout, so both are applied before it is
  // rendered.
  widget->ensurePolished();
  if (QLayout* layout = widget->layout()) layout->activate();
  const QPixmap picture = widget->grab();
  return !picture.isNull() && picture.save(QString::fromStdString(png.string()), "PNG");
}

}  // namespace platform
