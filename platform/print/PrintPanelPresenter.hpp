#pragma once
// The page-layout and print panels, behind an interface so model code and
// tests never need the Qt dialogs: platform/ui's QtPrintPanelPresenter shows
// them, ScriptedPrintPanelPresenter answers from a test's script.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/print/PrintInfo.hpp"

namespace platform {

// What the print panel shows beyond printer and copies.
enum class PrintPanelOption { paperSize, orientation, preview };

struct PageLayoutRequest {
  PrintInfo printInfo;
  std::string title;
};

struct PrintPanelRequest {
  PrintInfo printInfo;
  std::string jobTitle;
  std::set<PrintPanelOption> options;
  // Titles of the accessory tabs the caller adds (the tabs themselves are Qt
  // widgets, handed over through platform/ui's PrintPanelExtras).
  std::vector<std::string> accessoryTitles;
  // The confirming button's title; the panel's own ("Print") when empty.
  std::string defaultButtonTitle = {};
};

struct PrintPanelResponse {
  bool confirmed = false;
  PrintInfo printInfo;  // the request's, as the user left it
};

class PrintPanelPresenter {
 public:
  virtual ~PrintPanelPresenter() = default;
  virtual PrintPanelResponse runPageLayout(const PageLayoutRequest& request) = 0;
  virtual PrintPanelResponse runPrintPanel(const PrintPanelRequest& request) = 0;
};

// For tests: answers panels in order from a script; an unscripted panel is
// cancelled and noted in unexpected().
class ScriptedPrintPanelPresenter : public PrintPanelPresenter {
 public:
  using Edit = std::function<void(PrintInfo&)>;
  // Confirms the next panel after applying the edit (a chosen printer, paper).
  void answer(Edit edit = {});
  void cancel();

  PrintPanelResponse runPageLayout(const PageLayoutRequest& request) override;
  PrintPanelResponse runPrintPanel(const PrintPanelRequest& request) override;

  std::vector<PageLayoutRequest> pageLayoutsShown() const;
  std::vector<PrintPanelRequest> printPanelsShown() const;
  std::vector<std::string> unexpected() const;

 private:
  PrintPanelResponse next(const PrintInfo& info, const char* what);
  mutable std::mutex mutex_;
  std::deque<std::optional<Edit>> answers_;
  std::vector<PageLayoutRequest> pageLayouts_;
  std::vector<PrintPanelRequest> printPanels_;
  std::vector<std::string> unexpected_;
};

}  // namespace platform
