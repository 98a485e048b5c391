#pragma once
// What the X server shows of a top-level window, asked of the server itself
// over a connection of our own, not of the toolkit that drew it: the
// window's content and the outermost window around it (the window manager's
// frame, or the window itself when nothing framed it), in screen
// coordinates.
#include <optional>

namespace testsupport {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int bottom() const { return y + height; }
  int right() const { return x + width; }
};

struct ScreenFrame {
  ScreenRect content;
  ScreenRect frame;
  bool framed = false;  // another window (the window manager's) holds it
};

// Empty when $DISPLAY cannot be reached or the window is not there.
std::optional<ScreenFrame> frameOnScreen(unsigned long window);

// Asks the window manager to close the window, as its title bar's close
// button or a keyboard shortcut of the desktop does (_NET_CLOSE_WINDOW to the
// root); the window manager then sends the window WM_DELETE_WINDOW. False
// when $DISPLAY cannot be reached.
bool askWindowManagerToClose(unsigned long window);

}  // namespace testsupport
