/*
 * Holds the process-wide alert and file panel presenters and plays scripted answers in place of a
 * user. Answers wait in two queues, one for alerts and one for panels; runModal records its
 * request, takes the front answer and turns it into a response, noting mismatches in unexpected_
 * instead of throwing. One mutex guards queues and records, so scripting and asking may happen on
 * different threads.
 */
#include "platform/core/Presenters.hpp"

#include <algorithm>
#include <atomic>

#include "platform/core/Error.hpp"

namespace platform {
namespace {

// Not owned: whoever installs a presenter must keep it alive until it is replaced and no caller
// still uses the reference.
std::atomic<AlertPresenter*> installedAlerts{nullptr};
std::atomic<FilePanelPresenter*> installedPanels{nullptr};

}  // namespace

AlertPresenter& defaultAlertPresenter() {
  if (AlertPresenter* presenter = installedAlerts.load()) return *presenter;
  throw Error("No alert presenter is installed.");
}

FilePanelPresenter& defaultFilePanelPresenter() {
  if (FilePanelPresenter* presenter = installedPanels.load()) return *presenter;
  throw Error("No file panel presenter is installed.");
}

void setDefaultPresenters(AlertPresenter* alerts, FilePanelPresenter* panels) {
  installedAlerts = alerts;
  installedPanels = panels;
}

void ScriptedPresenter::answerAlert(std::string buttonTitle, bool checkBoxOn, std::vector<std::string> textFieldValues) {
  std::lock_guard lock(mutex_);
  alertAnswers_.push_back({std::move(buttonTitle), checkBoxOn, std::move(textFieldValues)});
}

void ScriptedPresenter::answerPanel(std::vector<std::filesystem::path> paths) {
  std::lock_guard lock(mutex_);
  panelAnswers_.emplace_back(std::move(paths));
}

void ScriptedPresenter::cancelPanel() {
  std::lock_guard lock(mutex_);
  // A nullopt entry is a scripted cancel, distinct from an empty path list, which confirms with no
  // paths.
  panelAnswers_.emplace_back(std::nullopt);
}

AlertResponse ScriptedPresenter::runModal(const AlertRequest& request) {
  std::lock_guard lock(mutex_);
  alertsShown_.push_back(request);
  AlertResponse response;
  response.checkBoxOn = request.checkBoxInitiallyOn;
  // Starts from what an untouched alert would return, so an unscripted request or an answer
  // without field values yields the request's own defaults.
  for (const auto& field : request.textFields) response.textFieldValues.push_back(field.initialValue);
  if (alertAnswers_.empty()) {
    unexpected_.push_back("unscripted alert: " + request.messageText);
    return response;
  }
  AlertAnswer answer = std::move(alertAnswers_.front());
  alertAnswers_.pop_front();
  const auto buttons = request.shownButtons();
  const auto found = std::find(buttons.begin(), buttons.end(), answer.button);
  if (found == buttons.end()) {
    // buttonIndex stays 0, the first button, but the answer is used up and its check box and
    // fields still apply.
    unexpected_.push_back("no button “" + answer.button + "” in alert: " + request.messageText);
  } else {
    response.buttonIndex = static_cast<std::size_t>(found - buttons.begin());
  }
  response.checkBoxOn = answer.checkBoxOn;
  if (!answer.textFieldValues.empty()) response.textFieldValues = std::move(answer.textFieldValues);
  return response;
}

FilePanelResponse ScriptedPresenter::runModal(const FilePanelRequest& request) {
  std::lock_guard lock(mutex_);
  panelsShown_.push_back(request);
  if (panelAnswers_.empty()) {
    unexpected_.push_back("unscripted panel: " + request.title);
    return {};
  }
  auto answer = std::move(panelAnswers_.front());
  panelAnswers_.pop_front();
  if (!answer) return {};
  return {true, std::move(*answer)};
}

std::vector<AlertRequest> ScriptedPresenter::alertsShown() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, since a reference would outlive the lock.
  return alertsShown_;
}

std::vector<FilePanelRequest> ScriptedPresenter::panelsShown() const {
  std::lock_guard lock(mutex_);
  return panelsShown_;
}

std::vector<std::string> ScriptedPresenter::unexpected() const {
  std::lock_guard lock(mutex_);
  return unexpected_;
}

}  // namespace platform
