#pragma once

namespace platform {
class MainMenu;
}

namespace app {

// Adds Help ▸ "Report a Problem…" to the menu model (once; a second call
// adds nothing). The item builds a SupportReporter over xdg-email, the file
// manager (platform::Workspace::revealFile) and the default alert presenter.
void installReportProblemItem(platform::MainMenu& menu);

}  // namespace app
