#pragma once
// The Window menu's "Print Layout…" and the way to the print layout window.
// The window itself is not part of this build yet: the item is there, and
// opening gives no window.
class QWidget;

namespace app {

class SheetLayoutWindowLauncher {
 public:
  static SheetLayoutWindowLauncher& shared();
  // A separator and "Print Layout…" at the end of the Window menu, once.
  void installMenuItem();
  // The print layout window brought forward or made; null while there is none.
  static QWidget* showLayoutWindow();
};

}  // namespace app
