#pragma once
// The page-layout and print panels as Qt's QPageSetupDialog and QPrintDialog
// over a QPrinter in its native CUPS form. runPageLayout and runPrintPanel
// block in a modal loop on the main thread (hopping there from another
// thread); the begin forms are window-modal and call back on the main thread.

#include <functional>

#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/PrintOperation.hpp"

class QDialog;
class QWidget;

namespace platform {

class QtPrintPanelPresenter : public PrintPanelPresenter {
 public:
  PrintPanelResponse runPageLayout(const PageLayoutRequest& request) override;
  PrintPanelResponse runPrintPanel(const PrintPanelRequest& request) override;

  // Object names: "PageLayoutPanel" and "PrintPanel".
  QDialog* beginPageLayout(const PageLayoutRequest& request, QWidget* window,
                           std::function<void(PrintPanelResponse)> completion);
  QDialog* beginPrintPanel(const PrintPanelRequest& request, QWidget* window,
                           std::function<void(PrintPanelResponse)> completion, PrintPanelExtras extras = {});
};

}  // namespace platform
