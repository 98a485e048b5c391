#pragma once
// Printing one page drawn with QPainter: through the print panel (window-
// modal, then a did-run(success) completion on the main thread) or, for the
// print queue's worker, without panels on the calling thread. Also the PDF
// of a view, for diagnostics.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintPanelPresenter.hpp"

class QPainter;
class QWidget;

namespace platform {

// The one page a print operation prints.
class PrintView {
 public:
  virtual ~PrintView() = default;
  // The view's frame in points, origin at the paper's lower-left corner, y up.
  virtual PrintRect bounds() const = 0;
  // Draws the page. The painter is in points with its origin at the paper's
  // top-left corner, y down (Qt's way), clipped to `page`: the bounds within
  // the printer's imageable area, given in the view's y-up frame.
  virtual void draw(QPainter& painter, const PrintRect& page) = 0;
};

// Tabs added to the print panel; the panel owns them once shown.
struct PrintPanelExtras {
  std::vector<std::pair<QString, QWidget*>> accessoryTabs;
};

// The page-layout panel for a window, through whatever presenter it was
// given: window-modal with the Qt presenter, the scripted answer on the next
// main-queue turn otherwise. The completion runs on the main thread, after
// the call returned.
void beginPageLayout(PrintPanelPresenter& presenter, const PageLayoutRequest& request, QWidget* window,
                     std::function<void(PrintPanelResponse)> completion);

class PrintOperation {
 public:
  PrintOperation(PrintView& view, PrintInfo info, std::string jobTitle = {});

  // The operation's own print information: what the panel starts from and
  // what it leaves (the caller copies it back after a successful run).
  PrintInfo& printInfo() { return info_; }
  const std::string& jobTitle() const { return jobTitle_; }
  std::set<PrintPanelOption>& panelOptions() { return options_; }
  PrintPanelExtras& extras() { return extras_; }

  // The page: bounds ∩ imageable area (the bounds when they do not meet).
  PrintRect pageRect() const;

  // When set, the job goes out through this instead of being painted through
  // Qt's print engine (which sends 8 bits per sample): given the panel's
  // print information, it returns none once the print system took the job,
  // else the reason. From the print panel it runs on a background queue,
  // one send at a time, so the window keeps answering; `sending` runs on
  // the main thread just before, with the panel's print information.
  std::function<std::optional<std::string>(const PrintInfo&)> sender;
  std::function<void(const PrintInfo&)> sending;

  // Whether a send from the print panel is under way; waits until none is
  // (the main thread's completions then run on its next turn). Quitting
  // the application waits so; on the main thread the wait is shown in a
  // small window naming each sheet and its printer.
  static bool isSending();
  static void waitForSends();

  // Prints at once, no panels, on this thread. False when the print system
  // refused the page (the reason in error()).
  bool runWithoutPanels();
  const std::string& error() const { return error_; }

  // Shows the print panel through the presenter (window-modal for the Qt
  // presenter, the scripted answer on the next main-queue turn otherwise),
  // prints when confirmed (through the sender off the main thread), then
  // calls didRun(success) on the main thread. The operation is kept alive
  // until then.
  static void runModal(const std::shared_ptr<PrintOperation>& operation, QWidget* window,
                       PrintPanelPresenter& presenter, std::function<void(bool success)> didRun);

  // The PDF of the view inside its bounds, one page of exactly that size.
  static std::vector<std::uint8_t> pdfOfView(PrintView& view);

 private:
  PrintView& view_;
  PrintInfo info_;
  std::string jobTitle_;
  std::set<PrintPanelOption> options_;
  PrintPanelExtras extras_;
  std::string error_;
};

}  // namespace platform
