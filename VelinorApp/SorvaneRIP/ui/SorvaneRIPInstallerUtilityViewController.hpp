#pragma once
// The SorvaneRIP Printer Setup window: turn an Epson into a SorvaneRIP
// printer, see those printers and their profiles, add, trash and re-check
// profiles, remove printers. A thin Qt class over SorvaneRIPSetupModel; tool
// runs go to a background queue and come back on the main queue only while
// the controller lives.
#include "VelinorApp/SorvaneRIP/SorvaneRIPSetupModel.hpp"
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"
#include "platform/core/Presenters.hpp"

#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace platform {
class DropOverlay;
}

namespace app {

class SorvaneRIPInstallerUtilityViewController : public QWidget {
  Q_OBJECT
 public:
  // Start-up (models, status, printers and a printer search) runs at once.
  explicit SorvaneRIPInstallerUtilityViewController(QWidget* parent = nullptr);
  ~SorvaneRIPInstallerUtilityViewController() override;

  // Where alerts and panels go; null restores the application's defaults.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  SorvaneRIPSetupModel& model() { return model_; }

  // The window's operations, also used by its controls.
  void updateInstallationStatus();
  void reloadQueues(const std::optional<std::string>& selecting);
  void reloadProfiles(bool force);
  void refreshConnections(bool search);
  void appendLog(const std::string& text);
  void addProfileFiles(const std::vector<std::filesystem::path>& files, const SorvaneRIPQueue& queue);
  void createQueue();
  void addProfiles();
  void trashProfiles();
  void revealProfiles();
  void refreshList();
  void removeQueue();
  void toggleDetails();

  // For tests that wait for the end of a run or a search.
  bool isBusy() const { return model_.busy(); }
  bool isSearching() const { return model_.searching || refreshesInFlight_ > 0; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  using Outcome = SorvaneRIPQueueAdmin::Outcome;

  void buildLayout();
  void fillModelPopup();
  void fillConnectionPopup();
  void fillQueuePopup();
  void fillProfileTable();
  void updateCreateState();
  void updateProfileButtons();
  void updateQueueInfo();
  void updateConnectionNote();
  void showProfilesNote();
  void connectionDidChange(bool byUser);
  void modelChanged();

  template <class Result>
  void beginJob(const std::string& text, std::function<Result()> work, std::function<void(Result)> completion);
  void runAsAdministratorAfterConfirming(const std::vector<std::string>& arguments, const std::string& prompt,
                                         const std::string& failureTitle, std::function<void(bool)> completion);
  void showMessage(const std::string& title, const std::string& message, platform::AlertStyle style);
  std::string failureText(const std::string& output) const;
  void installProfiles(const std::vector<std::filesystem::path>& files, const SorvaneRIPQueue& queue,
                       const std::vector<std::string>& skipped);
  void createFinished(const SorvaneRIPSetupModel::CreateRun& run);
  void completeRemoval(bool succeeded, bool moveFolder, const SorvaneRIPQueue& queue);

  platform::AlertPresenter& alerts();
  platform::FilePanelPresenter& panels();

  SorvaneRIPSetupModel model_;
  std::optional<std::string> version_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;
  // Replaced when the controller goes: late completions see it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool updatingControls_ = false;
  int refreshesInFlight_ = 0;

  setupwidgets::PrinterSetupLayout ui_;
  platform::DropOverlay* drops_;
  QTimer* refreshTimer_ = nullptr;
  QMetaObject::Connection activationObserver_;
};

// "SorvaneRIP Printer Setup…": one window for the run, kept when closed, its
// frame under "SorvaneRIPPrinterSetup".
class SorvaneRIPPrinterSetupLauncher {
 public:
  static void registerScene();
  // Opens or fronts the window (the showSorvaneRIPPrinterSetup: action).
  static SorvaneRIPInstallerUtilityViewController* showPrinterSetup();
};

}  // namespace app
