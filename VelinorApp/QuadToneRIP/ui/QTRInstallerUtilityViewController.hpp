#pragma once
// The QuadToneRIP Printer Setup window: add a printer as a QuadToneRIP
// printer, see those printers and their curves, add and trash curves,
// rebuild the Print dialog's curve list, remove printers. A thin Qt class
// over PrinterSetupModel; tool runs go to a background queue and come back
// on the main queue only while the controller lives.
#include "VelinorApp/QuadToneRIP/PrinterSetupModel.hpp"
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"
#include "platform/core/Presenters.hpp"

#include <QMetaObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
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

class QTRInstallerUtilityViewController : public QWidget {
  Q_OBJECT
 public:
  // Start-up (the model pop-up, the status, the queues and a printer search)
  // runs at once; the resource folder holds the bundled installer scripts.
  explicit QTRInstallerUtilityViewController(std::optional<std::filesystem::path> resourceFolder = std::nullopt,
                                             QWidget* parent = nullptr);
  ~QTRInstallerUtilityViewController() override;

  // Where alerts and panels go; null restores the application's defaults.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  PrinterSetupModel& model() { return model_; }

  // The window's operations, also used by its buttons.
  void refreshInstallationStatus();
  void reloadQueues(const std::optional<std::string>& selecting);
  void reloadCurves(bool force);
  void refreshConnections(bool search);
  void appendLog(const std::string& text);
  void addCurveFiles(const std::vector<std::filesystem::path>& files, const QuadToneRIPQueue& queue);
  void createQueue();
  void addCurves();
  void trashCurves();
  void revealCurves();
  void refreshList();
  void removeQueue();
  void toggleDetails();

  // The tool runs in flight, for tests that wait for the end of one.
  bool isBusy() const { return model_.busy; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  using RunOutcome = QuadToneRIPQueueAdmin::RunOutcome;
  using Commands = std::vector<QuadToneRIPQueueAdmin::Command>;

  void buildLayout();
  void fillModelPopup();
  void fillConnectionPopup();
  void fillQueuePopup();
  void fillCurvesTable();
  void updatePrinterForm();
  void updateCurveButtons();
  void updateQueueInfo();
  void updateConnectionNote();
  void showCurvesNote();
  void connectionSelectionChanged(bool byUser);

  void runJob(const std::string& status, std::function<RunOutcome()> work, std::function<void(RunOutcome)> completion);
  void confirmAdministratorRun(const Commands& commands, const std::string& prompt, const std::string& failureTitle,
                               std::function<void(bool)> completion);
  void runAsAdministrator(const Commands& commands, const std::string& prompt, const std::string& failureTitle,
                          std::function<void(bool)> completion);
  void showAlert(const std::string& title, const std::string& message, platform::AlertStyle style,
                 std::function<void()> then = {});
  void installCurveFiles(const std::vector<std::filesystem::path>& files, const QuadToneRIPQueue& queue,
                         const std::vector<std::string>& problems);
  void refreshPrintDialogCurves(const QuadToneRIPQueue& queue, const std::string& status, const std::string& prompt,
                                std::function<void(bool)> completion);
  void removeFinished(const QuadToneRIPQueue& queue, bool trashFolder, bool succeeded);
  // Makes the curve folder (sticky, writable by all) when it is missing.
  bool ensureCurveFolder(const QuadToneRIPQueue& queue, const std::string& failureTitle);

  platform::AlertPresenter& alerts();
  platform::FilePanelPresenter& panels();

  PrinterSetupModel model_;
  std::optional<std::filesystem::path> resourceFolder_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;
  // Replaced when the controller goes: late completions see it expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool updatingControls_ = false;

  setupwidgets::PrinterSetupLayout ui_;
  platform::DropOverlay* drops_;
  QTimer* refreshTimer_ = nullptr;
  QMetaObject::Connection activationObserver_;
};

// The Window menu's "QuadToneRIP Printer Setup…": one window for the run,
// kept when closed, its frame under "QuadToneRIPPrinterSetup".
class QuadToneRIPPrinterSetupLauncher {
 public:
  static void registerScene(std::optional<std::filesystem::path> resourceFolder);
  // Opens or fronts the window (the showQuadToneRIPPrinterSetup: action).
  static QTRInstallerUtilityViewController* showPrinterSetup();
};

}  // namespace app
