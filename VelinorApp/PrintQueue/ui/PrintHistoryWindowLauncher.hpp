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

  // The feature set's flags the history reads; the product's: history on,
  // batch queue off. The shell sets them once at launch.
  struct Features {
    bool jobHistory = true;
    bool batchQueue = false;
  };
  static void setFeatures(Features features);
  static Features features();

  // Registers "PrintHistoryScene" / "PrintHistoryViewController".
  static void registerScene();
  // The start-up step, run once after the store was tried: with job history
  // on and the store open, fills in missing thumbnails on a utility queue;
  // with `addingMenuItem`, puts "Print History…" (Ctrl+Shift+Y) into the
  // Window menu once.
  void install(bool addingMenuItem);
  // The open window's controller brought forward, or a new window; null
  // when the scene gives no controller.
  static PrintHistoryViewController* showPrintHistory();
  // Messages go onto `window` when given. The context's store, presenters
  // and reload are filled in from the running application where empty.
  static void exportHistory(QWidget* window, PrintHistoryTransfer::Context context = {});
  static void importHistory(QWidget* window, PrintHistoryTransfer::Context context = {});
};

}  // namespace app
