#pragma once

namespace platform {

class MainMenu;

// Builds the menus every window shows, once (a second call adds nothing):
// File (Open Recent from RecentDocuments, Close Window, Quit: every window
// is asked first, see CloseQuery), Edit (Undo and
// Redo named after the active window's step, Cut, Copy, Paste, Delete,
// Select All), Window (Minimize) and Help (empty; the application adds its
// items). Selectors go down the responder chain.
void installStandardMenus(MainMenu& menu);

}  // namespace platform
