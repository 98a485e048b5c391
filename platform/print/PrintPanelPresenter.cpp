/*
 * Plays the user's part for the print panels from a queue of prepared answers. Each run method
 * first records its request, then takes the front answer through next(), so a cancelled or
 * unscripted panel still shows up among those shown. Both kinds of panel draw on the same queue,
 * so answers must be queued in the order the panels will run. One mutex guards the queue and the
 * records.
 */
#include "platform/print/PrintPanelPresenter.hpp"

namespace platform {

void ScriptedPrintPanelPresenter::answer(Edit edit) {
  std::lock_guard guard(mutex_);
  // Calling an empty std::function throws, so an empty edit becomes one that changes nothing.
  answers_.push_back(edit ? std::move(edit) : Edit([](PrintInfo&) {}));
}

void ScriptedPrintPanelPresenter::cancel() {
  std::lock_guard guard(mutex_);
  answers_.push_back(std::nullopt);
}

PrintPanelResponse ScriptedPrintPanelPresenter::next(const PrintInfo& info, const char* what) {
  std::optional<Edit> edit;
  {
    std::lock_guard guard(mutex_);
    if (answers_.empty()) {
      unexpected_.push_back(std::string("unscripted ") + what);
      return {false, info};
    }
    edit = std::move(answers_.front());
    answers_.pop_front();
  }
  // The edit runs after the lock is released, so it may itself call this presenter without
  // deadlock.
  if (!edit) return {false, info};
  PrintPanelResponse response{true, info};
  (*edit)(response.printInfo);
  return response;
}

PrintPanelResponse ScriptedPrintPanelPresenter::runPageLayout(const PageLayoutRequest& request) {
  {
    std::lock_guard guard(mutex_);
    pageLayouts_.push_back(request);
  }
  return next(request.printInfo, "page layout");
}

PrintPanelResponse ScriptedPrintPanelPresenter::runPrintPanel(const PrintPanelRequest& request) {
  {
    std::lock_guard guard(mutex_);
    printPanels_.push_back(request);
  }
  return next(request.printInfo, "print panel");
}

std::vector<PageLayoutRequest> ScriptedPrintPanelPresenter::pageLayoutsShown() const {
  std::lock_guard guard(mutex_);
  return pageLayouts_;
}

std::vector<PrintPanelRequest> ScriptedPrintPanelPresenter::printPanelsShown() const {
  std::lock_guard guard(mutex_);
  return printPanels_;
}

std::vector<std::string> ScriptedPrintPanelPresenter::unexpected() const {
  std::lock_guard guard(mutex_);
  return unexpected_;
}

}  // namespace platform
