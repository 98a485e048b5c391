#pragma once
#include "VelinorApp/PrintQueue/PrintHistoryTransfer.hpp"

class QWidget;

namespace app {

class PrintHistoryViewController;

// Opens the print history window (one at most) and runs the history's
// export and import. Main thread only.
class PrintHistoryWindowLauncher {
 public:
  static PrintHistoryWindowLauncher& shared();

  // Registers "PrintHistoryScene" / "PrintHistoryViewController".
  static void registerScene();
  // The open window's controller brought forward, or a new window; null
  // when the scene gives no controller.
  static PrintHistoryViewController* showPrintHistory();
  // Messages go onto `window` when given. The context's store, presenters
  // and reload are filled in from the running application where empty.
  static void exportHistory(QWidget* window, PrintHistoryTransfer::Context context = {});
  static void importHistory(QWidget* window, PrintHistoryTransfer::Context context = {});
};

}  // namespace app
