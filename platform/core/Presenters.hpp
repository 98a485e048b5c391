#pragma once
// Alerts and file panels as interfaces, so model code can ask the user
// without Qt and tests can answer. The Qt presenters live in platform/ui.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class AlertStyle { warning, informational, critical };

struct AlertTextField {
  AlertTextField(std::string placeholder = {}, std::string initialValue = {}, std::string label = {})
      : placeholder(std::move(placeholder)), initialValue(std::move(initialValue)), label(std::move(label)) {}
  std::string placeholder;
  std::string initialValue;
  // Shown before the field when not empty ("Rows:").
  std::string label;
};

struct AlertRequest {
  std::string messageText;
  std::string informativeText;
  AlertStyle style = AlertStyle::warning;
  // In order; the first is the default. None shows a single "OK".
  std::vector<std::string> buttons;
  // An accessory check box, when it has a title.
  std::optional<std::string> checkBoxTitle;
  bool checkBoxInitiallyOn = false;
  std::vector<AlertTextField> textFields;

  // The buttons as shown.
  std::vector<std::string> shownButtons() const { return buttons.empty() ? std::vector<std::string>{"OK"} : buttons; }
};

struct AlertResponse {
  std::size_t buttonIndex = 0;  // into shownButtons()
  bool checkBoxOn = false;
  std::vector<std::string> textFieldValues;
};

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows the alert modally and returns the user's answer.
  virtual AlertResponse runModal(const AlertRequest& request) = 0;
};

enum class FilePanelKind { open, save, chooseFolder };

struct FilePanelRequest {
  FilePanelKind kind = FilePanelKind::open;
  std::string title;
  std::string message;
  std::string prompt;  // the confirm button's text; empty for the usual one
  // File name extensions without the dot; empty allows every file.
  std::vector<std::string> allowedTypes;
  std::optional<std::filesystem::path> startFolder;
  std::string suggestedName;  // save panels
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = false;
};

struct FilePanelResponse {
  bool confirmed = false;
  std::vector<std::filesystem::path> paths;
};

class FilePanelPresenter {
 public:
  virtual ~FilePanelPresenter() = default;
  virtual FilePanelResponse runModal(const FilePanelRequest& request) = 0;
};

// The presenters the application installed at start; model code that is not
// handed one uses these. Throws platform::Error when none is installed.
AlertPresenter& defaultAlertPresenter();
FilePanelPresenter& defaultFilePanelPresenter();
void setDefaultPresenters(AlertPresenter* alerts, FilePanelPresenter* panels);

// For tests: records every request and answers from a script, in order.
// An alert or panel that was not scripted is answered with its first button
// or a cancel, and noted in unexpected().
class ScriptedPresenter : public AlertPresenter, public FilePanelPresenter {
 public:
  // Answers the next alert with the button of that title (its text field
  // values and check box as given).
  void answerAlert(std::string buttonTitle, bool checkBoxOn = false, std::vector<std::string> textFieldValues = {});
  void answerPanel(std::vector<std::filesystem::path> paths);
  void cancelPanel();

  AlertResponse runModal(const AlertRequest& request) override;
  FilePanelResponse runModal(const FilePanelRequest& request) override;

  std::vector<AlertRequest> alertsShown() const;
  std::vector<FilePanelRequest> panelsShown() const;
  // What went wrong with the script: unscripted requests, unknown buttons.
  std::vector<std::string> unexpected() const;

 private:
  struct AlertAnswer {
    std::string button;
    bool checkBoxOn;
    std::vector<std::string> textFieldValues;
  };
  mutable std::mutex mutex_;
  std::deque<AlertAnswer> alertAnswers_;
  std::deque<std::optional<std::vector<std::filesystem::path>>> panelAnswers_;
  std::vector<AlertRequest> alertsShown_;
  std::vector<FilePanelRequest> panelsShown_;
  std::vector<std::string> unexpected_;
};

}  // namespace platform
