#pragma once
#include <QPoint>
#include <QPointF>
#include <QtCore/qnamespace.h>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

class QAction;
class QDialog;
class QMenuBar;
class QWidget;

namespace platform {

// Helpers for headless window tests (QT_QPA_PLATFORM=offscreen): waiting by
// polling a condition, simulated drops and clicks, menu items by title, and
// pictures of windows.
class TestHarness {
 public:
  // Pumps the event loop and the main queue until the condition holds or the
  // time is up; returns the condition's last value.
  static bool waitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // One pass of pending events and main-queue work.
  static void pump();

  // Drags the files over the widget at `at` (its coordinates) the way the
  // window system does: to the deepest widget there that accepts drops, then
  // drops them. Returns whether the drop was accepted.
  static bool dropFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files);
  // Whether a drag of the files over that point would be accepted.
  static bool dragFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files);
  // Presses and releases the left button on the widget found at `at` in
  // `window` (as a click would reach it).
  static QWidget* clickAt(QWidget* window, QPoint at);
  // Presses the button at `from` on the widget itself, moves there in
  // `steps` moves with the button held and releases it at `to` (widget
  // coordinates), with the modifiers held throughout.
  static void dragMouse(QWidget* widget, QPoint from, QPoint to, int steps = 4,
                        Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // One step of a left-button gesture sent to the widget itself: the press,
  // a move with the button held, or the release (widget coordinates).
  enum class MouseStep { press, move, release };
  static void mouse(QWidget* widget, MouseStep step, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Presses and releases the right button on the widget itself, with a
  // context-menu event between, as the window system sends them.
  static void rightClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // A key press and release sent to the widget.
  static void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Changes the held modifiers as a modifier key would (press, then release
  // when `down` is false), sent to the widget's window (shown) as the window
  // system sends it.
  static void holdModifier(QWidget* widget, Qt::Key key, bool down);

  // The action of a menu bar reached by titles ("File", "Open Recent",
  // "Clear Menu"), after each menu ran its opening (rebuild, validation).
  static QAction* menuAction(QMenuBar* bar, const std::vector<QString>& titles);

  // Answers the next dialog that opens (also inside a blocking modal loop):
  // polls for a visible dialog and hands it to `answer` once.
  static void answerNextDialog(std::function<void(QDialog*)> answer);
  // The visible dialog on top, or null.
  static QDialog* visibleDialog();

  // Renders the widget (as it is laid out now) into a PNG; true on success.
  static bool saveScreenshot(QWidget* widget, const std::filesystem::path& png);
};

}  // namespace platform
