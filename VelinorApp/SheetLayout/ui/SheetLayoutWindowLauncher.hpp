#pragma once
// The Window menu's "Print Layout…", File ▸ "Save Sheet…" and the way to the
// print layout window: the open one brought forward, else a new one from its
// scene.
namespace app {

class SheetLayoutViewController;

class SheetLayoutWindowLauncher {
 public:
  static SheetLayoutWindowLauncher& shared();
  // A separator and "Print Layout…" at the end of the Window menu, once;
  // without a Window menu, a "Layout" menu holding the item.
  // Also File ▸ "Save Sheet…" (Ctrl+S), once, before Print….
  void installMenuItem();
  static void installSaveSheetItem();
  // Null when the scene gives no layout controller.
  static SheetLayoutViewController* showLayoutWindow();
};

}  // namespace app
