/*
 * Runs the printer setup window: it adds or updates QuadToneRIP queues, fills them with curves and
 * removes them. PrinterSetupModel holds the state; the handlers here write the user's input into
 * model_, then redraw the controls from it. Tool runs go through runJob to a background queue and
 * finish on the main queue. When the tools are refused for lack of rights, confirmAdministratorRun
 * asks the user and repeats the same commands as administrator. Changes to a queue's curves end in
 * refreshPrintDialogCurves, which runs quadcurves. Asynchronous callbacks check the alive_ token
 * before they use the window.
 */
#include "VelinorApp/QuadToneRIP/ui/QTRInstallerUtilityViewController.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/DropOverlay.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "platform/ui/Workspace.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <set>

namespace app {

using namespace setupwidgets;

namespace {

// Read and written by addCurves; another key would forget the folder users chose before.
constexpr const char* lastCurveFolderKey = "QuadToneRIPPrinterSetup.lastCurveFolder";
constexpr const char* refreshingStatus = "Refreshing the Print dialog's curve list…";

// mkdir -p, then the sticky mode: every user may add curves, only a file's
// owner (or an administrator) may move or replace it.
bool makeSharedFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code code;
  // The return value is false for a folder that already exists, so the error code is what tells
  // failure.
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = code.message();
    return false;
  }
  // A separate chmod, since the mode of a newly made folder is cut down by the umask: with 022,
  // 0777 would end as 0755. 01777 is the sticky bit plus full access for all. Only the last folder
  // gets this mode, not parents made on the way.
  if (::chmod(folder.c_str(), 01777) != 0) {
    // errno is read at once, before another call can overwrite it.
    error = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

}  // namespace

QTRInstallerUtilityViewController::QTRInstallerUtilityViewController(std::optional<std::filesystem::path> resourceFolder,
                                                                     QWidget* parent)
    : QWidget(parent), resourceFolder_(std::move(resourceFolder)) {
  setObjectName("QTRInstallerUtilityViewController");
  setWindowTitle("QuadToneRIP Printer Setup");
  // Comes first, because the steps below write into the widgets it puts in ui_. The models are
  // built next, as the name placeholder and the model popup are read from them.
  buildLayout();
  // Start-up: models, status, queues, and a printer search.
  model_.buildModels(resourceFolder_);
  ui_.nameField->setPlaceholderText(qs(model_.namePlaceholder()));
  fillModelPopup();
  showCurvesNote();
  refreshInstallationStatus();
  reloadQueues(std::nullopt);
  refreshConnections(true);
}

QTRInstallerUtilityViewController::~QTRInstallerUtilityViewController() {
  *alive_ = false;
  // The connection hangs on the application object, which outlives this window.
  if (activationObserver_) disconnect(activationObserver_);
}

// The presenters are borrowed, not owned, so they must outlive their use here. A null pointer
// means the platform's default one.
void QTRInstallerUtilityViewController::setPresenters(platform::AlertPresenter* alerts,
                                                      platform::FilePanelPresenter* panels) {
  alerts_ = alerts;
  panels_ = panels;
}

platform::AlertPresenter& QTRInstallerUtilityViewController::alerts() {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

platform::FilePanelPresenter& QTRInstallerUtilityViewController::panels() {
  return panels_ ? *panels_ : platform::defaultFilePanelPresenter();
}

// ---- layout

void QTRInstallerUtilityViewController::buildLayout() {
  setMinimumWidth(720);
  resize(760, 760);
  setupwidgets::PrinterSetupTexts texts;
  texts.title = "QuadToneRIP Printer Setup";
  texts.intro = "Add your Epson as a QuadToneRIP printer, then give it the curves it prints with: .quad files from "
                "Velinor or from QuadToneRIP.";
  texts.filesHeading = "Curves";
  texts.addressPlaceholder = "192.168.1.40";
  texts.modelNote = true;
  texts.tableName = "curvesTable";
  texts.columns = {"Curve", "Inks", "Modified", "Status"};
  texts.addFilesTitle = "Add Curves…";
  texts.addFilesName = "addCurvesButton";
  texts.filesNoteName = "curvesNote";
  // Fills ui_ with the widgets; the connections below need them to exist.
  ui_ = buildPrinterSetupLayout(this, texts);
  // Ink descriptor files are read and installed in a window of their own.
  // Its button ends the Details row: a row of its own would cost the form
  // its last lines on a laptop's screen once Details is open.
  auto* descriptorButton = new QPushButton("Ink Descriptor…", this);
  descriptorButton->setObjectName("showInkDescriptorButton");
  connect(descriptorButton, &QPushButton::clicked, this, [] { InkDescriptorReaderViewController::showWindow(); });
  // Finds the Details row by looking for the row layout that holds the Details button. Items that
  // are plain widgets have no layout, so their cast gives null and they are passed over.
  if (auto* root = qobject_cast<QBoxLayout*>(layout()))
    for (int i = 0; i < root->count(); ++i)
      if (auto* row = qobject_cast<QBoxLayout*>(root->itemAt(i)->layout()); row && row->indexOf(ui_.detailsButton) >= 0)
        row->addWidget(descriptorButton);

  connect(ui_.searchButton, &QPushButton::clicked, this, [this] { refreshConnections(true); });
  // The model is told first and the controls are redrawn from it afterwards; the other handlers
  // here keep the same order.
  connect(ui_.connectionPopup, &QComboBox::activated, this, [this] {
    model_.connectionTag = selectedTag(ui_.connectionPopup);
    connectionSelectionChanged(true);
  });
  // Another model can mean another proposed queue name, so the name field is written back from the
  // model before the form is judged.
  connect(ui_.modelPopup, &QComboBox::activated, this, [this] {
    model_.modelTag = selectedTag(ui_.modelPopup);
    model_.proposeQueueName();
    ui_.nameField->setText(qs(model_.nameText));
    updatePrinterForm();
  });
  // textEdited fires for typing but not for setText, so a name proposed by the model is not taken
  // for one the user typed.
  connect(ui_.nameField, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.nameTyped(text.toStdString());
    updateConnectionNote();
    updatePrinterForm();
  });
  connect(ui_.addressField, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.addressText = text.toStdString();
    updateConnectionNote();
    updatePrinterForm();
  });
  connect(ui_.createButton, &QPushButton::clicked, this, [this] { createQueue(); });
  // A note about the previous queue's curves would mislead here, so it goes back to the hint
  // before the new list loads.
  connect(ui_.queuePopup, &QComboBox::activated, this, [this] {
    model_.queueTag = selectedTag(ui_.queuePopup);
    model_.curvesNote = PrinterSetupModel::hintNote();
    showCurvesNote();
    reloadCurves(true);
  });
  connect(ui_.addFilesButton, &QPushButton::clicked, this, [this] { addCurves(); });
  connect(ui_.trashButton, &QPushButton::clicked, this, [this] { trashCurves(); });
  connect(ui_.revealButton, &QPushButton::clicked, this, [this] { revealCurves(); });
  connect(ui_.refreshButton, &QPushButton::clicked, this, [this] { refreshList(); });
  connect(ui_.removeQueueButton, &QPushButton::clicked, this, [this] { removeQueue(); });
  connect(ui_.detailsButton, &QToolButton::toggled, this, [this] { toggleDetails(); });
  connect(ui_.tableView, &QTableWidget::itemSelectionChanged, this, [this] {
    // Refilling the table also changes the selection; without this check that would overwrite the
    // rows the model wants selected again.
    if (updatingControls_) return;
    // The set removes duplicates and sorts: choosing row 4 and then row 1 gives 1, 4.
    std::set<int> rows;
    for (const QModelIndex& index : ui_.tableView->selectionModel()->selectedRows()) rows.insert(index.row());
    model_.selectedRows.assign(rows.begin(), rows.end());
    updateCurveButtons();
    model_.curveSelectionChanged();
    showCurvesNote();
  });
  connect(ui_.tableView, &QTableWidget::cellDoubleClicked, this, [this] { revealCurves(); });

  // Drops go to the whole table, whatever row they are over.
  drops_ = new platform::DropOverlay(ui_.tableView);
  // Decides while the drag hovers. A drop is taken only with a queue selected, no job running, the
  // driver installed and at least one .quad file among those dragged; checkCurveFiles sorts out
  // the others later.
  drops_->operationFor = [this](const QMimeData& data) {
    if (!model_.selectedQueue() || model_.busy || !PrinterSetupModel::isInstalled() ||
        !platform::FileDrag::anyAccepted(platform::FileDrag::files(&data), {"quad"}))
      return Qt::IgnoreAction;
    return Qt::CopyAction;
  };
  drops_->handleDrop = [this](const QMimeData& data) {
    const auto* queue = model_.selectedQueue();
    if (!queue) return false;
    // A copy, because the pointer leads into the model's list and the files are added later, when
    // that list may have been reloaded or another queue chosen.
    const QuadToneRIPQueue chosen = *queue;
    const auto files = platform::FileDrag::files(&data);
    std::weak_ptr<bool> alive = alive_;
    // After the drag has ended, so alerts do not show inside it.
    platform::mainQueue().async([this, alive, files, chosen] {
      if (alive.lock() && *alive.lock()) addCurveFiles(files, chosen);
    });
    return true;
  };
}

// ---- showing

void QTRInstallerUtilityViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The driver may have been installed or removed while the window was
  // closed; showing it again must not show the state it had then.
  refreshInstallationStatus();
  // A show event can come without a hide event in between; dropping the old timer first keeps a
  // single one running. Deleting a null pointer does nothing.
  delete refreshTimer_;
  // Parented: it goes with the controller and never calls a dead one.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(5000);
  // An unforced reload every 5 seconds picks up curves changed outside this window, and the table
  // is redrawn only when the model reports something to show.
  connect(refreshTimer_, &QTimer::timeout, this, [this] { reloadCurves(false); });
  refreshTimer_->start();
  // Made once until hideEvent clears it; a second connection would do the reload twice for one
  // activation.
  if (!activationObserver_)
    activationObserver_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) return;
      refreshInstallationStatus();
      // Queues may have been changed in another program while this one was in the background.
      reloadQueues(std::nullopt);
    });
}

void QTRInstallerUtilityViewController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A hidden window neither polls nor reacts to activation; showEvent sets both up again.
  delete refreshTimer_;
  refreshTimer_ = nullptr;
  if (activationObserver_) disconnect(activationObserver_);
  // Cleared so that the test in showEvent sees no connection and makes a new one.
  activationObserver_ = {};
}

// ---- status, queues, curves

void QTRInstallerUtilityViewController::refreshInstallationStatus() {
  // Shows the status at once and fetches a version it does not have yet in the background. When
  // the version arrives the method calls itself; by then the version is known, so the second pass
  // starts no further lookup.
  if (PrinterSetupModel::isInstalled()) {
    if (!model_.installedVersion) {
      std::weak_ptr<bool> alive = alive_;
      platform::DispatchQueue::global(platform::QoS::utility).async([this, alive] {
        auto version = QuadToneRIPInstallation::installedVersion();
        platform::mainQueue().async([this, alive, version] {
          const auto token = alive.lock();
          // No version ends here without a redraw; calling the method again in that case would
          // start lookup after lookup. An unchanged version, as from two overlapping lookups,
          // needs no redraw either.
          if (!token || !*token || !version || version == model_.installedVersion) return;
          model_.installedVersion = version;
          refreshInstallationStatus();
        });
      });
    }
  } else {
    // Forgotten when the driver is gone, so that a later installation is asked for its own
    // version.
    model_.installedVersion.reset();
  }
  showNote(ui_.statusLabel, model_.statusLine());
  updatePrinterForm();
  updateCurveButtons();
}

// The popup is filled before the curves load, since the curves belong to the queue the model has
// now selected. The form comes last, after the model has its new queues.
void QTRInstallerUtilityViewController::reloadQueues(const std::optional<std::string>& selecting) {
  model_.reloadQueues(selecting);
  fillQueuePopup();
  reloadCurves(true);
  updatePrinterForm();
}

void QTRInstallerUtilityViewController::fillQueuePopup() {
  updatingControls_ = true;
  fillPopup(ui_.queuePopup, model_.queueItems(), model_.queueTag);
  ui_.queuePopup->setEnabled(!model_.queues.empty());
  updatingControls_ = false;
}

void QTRInstallerUtilityViewController::reloadCurves(bool force) {
  // False means there is nothing new to draw, so table, buttons and queue note stay as they are.
  // Passing force makes the model read the curves again in any case.
  if (!model_.reloadCurves(force)) return;
  fillCurvesTable();
  updateCurveButtons();
  updateQueueInfo();
}

void QTRInstallerUtilityViewController::fillCurvesTable() {
  // Held until the selection is set again at the end. Clearing the table fires selection changes,
  // and their handler would replace model_.selectedRows before it is used below.
  updatingControls_ = true;
  ui_.tableView->clearContents();
  ui_.tableView->setRowCount(static_cast<int>(model_.curves.size()));
  // Made at the first fill and kept, so a locale changed while the program runs does not show in
  // the dates.
  static const QLocale locale;
  for (int row = 0; row < ui_.tableView->rowCount(); ++row) {
    const auto& curve = model_.curves[static_cast<std::size_t>(row)];
    auto cell = [&](int column, const std::string& text, const QColor& color, const std::string& tip) {
      auto* item = new QTableWidgetItem(qs(text));
      item->setForeground(color);
      if (!tip.empty()) item->setToolTip(qs(tip));
      ui_.tableView->setItem(row, column, item);
    };
    cell(0, curve.name(), platform::SemanticColors::label(),
         "Prints with ripCurve1=" + curve.name() + " (or Curve 2 / Curve 3)");
    std::string inks;
    // A curve without an ink list gets an empty cell; the inks C, M and Y show as "C M Y".
    for (const auto& ink : curve.inks.value_or(std::vector<std::string>{})) inks += (inks.empty() ? "" : " ") + ink;
    cell(1, inks, platform::SemanticColors::secondaryLabel(), "");
    std::string modified;
    if (curve.modified) {
      // QDateTime counts milliseconds from the start of 1970 in UTC, so the curve's time has to
      // come from a clock with the same epoch.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(curve.modified->time_since_epoch()).count();
      modified = locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat).toStdString();
    }
    cell(2, modified, platform::SemanticColors::secondaryLabel(), "");
    if (curve.problem)
      cell(3, "Left out: " + *curve.problem, toneColor(NoteTone::red), "Left out: " + *curve.problem);
    else
      cell(3, "Ready", toneColor(NoteTone::green), "");
  }
  ui_.tableView->clearSelection();
  // Puts back the selection the model remembers, by row number; the rows must therefore match the
  // order of model_.curves.
  for (const int row : model_.selectedRows) ui_.tableView->selectRow(row);
  updatingControls_ = false;
}

void QTRInstallerUtilityViewController::updateQueueInfo() {
  showNote(ui_.queueInfo, model_.queueInfo());
  ui_.queueInfo->setToolTip(qs(model_.queueInfoToolTip()));
}

// The model decides all six states together, so call this after a change to the selection, the
// queue, the curves or model_.busy. It also sets the queue popup and so can override what
// fillQueuePopup chose.
void QTRInstallerUtilityViewController::updateCurveButtons() {
  const auto buttons = model_.curveButtons();
  ui_.addFilesButton->setEnabled(buttons.add);
  ui_.trashButton->setEnabled(buttons.trash);
  ui_.revealButton->setEnabled(buttons.reveal);
  ui_.refreshButton->setEnabled(buttons.refresh);
  ui_.removeQueueButton->setEnabled(buttons.remove);
  ui_.queuePopup->setEnabled(buttons.queuePopup);
}

void QTRInstallerUtilityViewController::showCurvesNote() { showNote(ui_.filesNote, model_.curvesNote); }

void QTRInstallerUtilityViewController::appendLog(const std::string& text) {
  // False means the model did not take the text, so the view is left alone and does not jump to
  // its end.
  if (!model_.appendLog(text)) return;
  ui_.logView->setPlainText(qs(model_.log));
  ui_.logView->verticalScrollBar()->setValue(ui_.logView->verticalScrollBar()->maximum());
}

void QTRInstallerUtilityViewController::toggleDetails() {
  ui_.logView->setVisible(ui_.detailsButton->isChecked());
  ui_.detailsButton->setArrowType(ui_.detailsButton->isChecked() ? Qt::DownArrow : Qt::RightArrow);
}

// ---- the form

void QTRInstallerUtilityViewController::fillModelPopup() {
  fillPopup(ui_.modelPopup, model_.modelItems(), model_.modelTag);
}

void QTRInstallerUtilityViewController::fillConnectionPopup() {
  fillPopup(ui_.connectionPopup, model_.connectionItems(), model_.connectionTag);
}

// With search true it looks for printers and shows the spinner; with false it quietly rebuilds the
// list from what was found last. The generation number travels with the request and comes back in
// the result, so the model can tell which request the answer belongs to.
void QTRInstallerUtilityViewController::refreshConnections(bool search) {
  const auto generation = model_.beginConnectionRefresh(search);
  if (search) {
    ui_.searchSpinner->show();
    ui_.searchButton->setEnabled(false);
    fillConnectionPopup();
    updateConnectionNote();
  }
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([this, alive, generation, search, lastFound = model_.lastFound, pairs = model_.modelPairs()] {
        auto result = PrinterSetupModel::searchConnections(generation, search, lastFound, pairs);
        platform::mainQueue().async([this, alive, result = std::move(result)] {
          const auto token = alive.lock();
          if (!token || !*token) return;
          const bool taken = model_.connectionRefreshFinished(result);
          // Checked before the result is accepted or dropped: even a dropped result may be the one
          // after which no search is left, and the spinner must not stay on.
          if (!model_.searching) {
            ui_.searchSpinner->hide();
            ui_.searchButton->setEnabled(true);
          }
          // A result the model does not take must not touch the popup or the user's selection.
          if (!taken) return;
          // The model logs a search that could not run.
          ui_.logView->setPlainText(qs(model_.log));
          fillConnectionPopup();
          // Passed as not by the user, so the end of a search does not pull the keyboard focus
          // into the address field.
          connectionSelectionChanged(false);
          updateQueueInfo();
        });
      });
}

void QTRInstallerUtilityViewController::connectionSelectionChanged(bool byUser) {
  ui_.addressRow->setVisible(model_.connectionTag == PrinterSetupModel::networkAddressTag);
  // Remembered because connectionChanged may pick a model that fits the connection; the model
  // popup is refilled only if it did.
  const int before = model_.modelTag;
  model_.connectionChanged();
  if (model_.modelTag != before) fillModelPopup();
  ui_.nameField->setText(qs(model_.nameText));
  if (byUser && model_.connectionTag == PrinterSetupModel::networkAddressTag) ui_.addressField->setFocus();
  updateConnectionNote();
  updatePrinterForm();
}

void QTRInstallerUtilityViewController::updateConnectionNote() { showNote(ui_.connectionNote, model_.connectionNote()); }

// Reads the whole form state from the model in one go, so the notes, the button's title and its
// enabled state agree. Call it after any input that can change whether a queue can be made.
void QTRInstallerUtilityViewController::updatePrinterForm() {
  const auto form = model_.printerForm();
  showNote(ui_.modelNote, form.modelNote);
  // Mostly empty: it takes the form's height only while it says something.
  ui_.modelNote->setVisible(!form.modelNote.text.empty());
  showNote(ui_.nameHint, form.nameHint);
  ui_.createButton->setText(qs(form.buttonTitle));
  ui_.createButton->setEnabled(form.buttonEnabled);
}

void QTRInstallerUtilityViewController::createQueue() {
  const auto run = model_.printerRun();
  // The button's state is tested as well, so a disabled form also stops a call that did not come
  // from a click.
  if (!run || !ui_.createButton->isEnabled()) return;
  for (const auto& command : run->commands) appendLog(command.displayText());
  const auto commands = run->commands;
  runJob((run->update ? "Updating " : "Adding ") + run->queueName + "…",
         [commands] { return QuadToneRIPQueueAdmin::run(commands); },
         [this, run = *run](RunOutcome outcome) {
           const std::string failureTitle = "“" + run.queueName + (run.update ? "” was not updated" : "” was not added");
           const std::string prompt = "QuadToneRIP needs an administrator to add the printer “" + run.queueName + "”.";
           appendLog(outcome.output.value_or(""));
           // Shared by the direct run and the administrator run. Clearing nameEdited marks the
           // name as no longer typed by the user, and the queue just made is selected in the
           // reloaded list.
           auto ready = [this, run] {
             model_.nameEdited = false;
             reloadQueues(run.queueName);
             refreshConnections(false);
             const auto text = model_.printerReadyText(run);
             showAlert(text.title, text.message, platform::AlertStyle::informational);
           };
           // lpadmin may have made or changed the queue before a later step
           // failed: list it as it now is, so Update or Remove can finish.
           auto failed = [this, name = run.queueName] {
             // Reloads once without naming a queue, then selects the wanted one only if it is
             // really there. If lpadmin added Epson and the copy after it failed, Epson is found
             // and selected; if lpadmin itself failed, nothing matches.
             reloadQueues(std::nullopt);
             for (const auto& queue : model_.queues)
               if (platform::lowercased(queue.name) == platform::lowercased(name)) {
                 reloadQueues(name);
                 // Needed here: the reload may have replaced the list this loop walks through.
                 break;
               }
             refreshConnections(false);
           };
           // Three ways on: success, a failure that more rights would not cure, and a refusal that
           // leads to the administrator question.
           if (outcome.succeeded) {
             ready();
           } else if (!outcome.refused) {
             failed();
             showAlert(failureTitle, PrinterSetupModel::failureSummary(outcome.output.value_or(""), 6),
                       platform::AlertStyle::warning);
           } else {
             // The list is run again from its first command, so steps that already worked are
             // repeated; mkdir -p and cp -f accept that. Declining the question also ends in
             // failed(), which lists what the first run left behind.
             confirmAdministratorRun(run.commands, prompt, failureTitle, [ready, failed](bool succeeded) {
               succeeded ? ready() : failed();
             });
           }
         });
}

// ---- jobs and the administrator

void QTRInstallerUtilityViewController::runJob(const std::string& status, std::function<RunOutcome()> work,
                                               std::function<void(RunOutcome)> completion) {
  // Set before the form and the buttons are refreshed, as both take it into account. runJob does
  // not turn away a second job, so callers must start one only when none is running: the first to
  // end would clear busy for both.
  model_.busy = true;
  ui_.workLabel->setText(qs(status));
  ui_.workSpinner->show();
  updatePrinterForm();
  updateCurveButtons();
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([this, alive, work, completion] {
    // Runs on the background queue, so work must carry its own data and stay away from widgets and
    // model_. The callers pass a copied command list.
    RunOutcome outcome = work();
    platform::mainQueue().async([this, alive, completion, outcome] {
      const auto token = alive.lock();
      // If the window is gone, completion is not called at all. That is why completions can use
      // the window without a check of their own.
      if (!token || !*token) return;
      // Cleared before completion runs, so that completion sees an idle window and can start the
      // next job.
      model_.busy = false;
      ui_.workLabel->clear();
      ui_.workSpinner->hide();
      updatePrinterForm();
      updateCurveButtons();
      completion(outcome);
    });
  });
}

// Calls completion with false when the user declines, otherwise with the result of the
// administrator run. If the window closes first, it is not called.
void QTRInstallerUtilityViewController::confirmAdministratorRun(const Commands& commands, const std::string& prompt,
                                                                const std::string& failureTitle,
                                                                std::function<void(bool)> completion) {
  platform::AlertRequest request;
  request.messageText = "This needs an administrator";
  request.informativeText = "The system lets only administrators add and change printers. Click Continue, then enter "
                            "an administrator's name and password.";
  request.buttons = {"Continue…", "Cancel"};
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(),
                               [this, alive, commands, prompt, failureTitle, completion](platform::AlertResponse answer) {
                                 const auto token = alive.lock();
                                 if (!token || !*token) return;
                                 // Anything but the first button counts as declining.
                                 if (answer.buttonIndex != 0) return completion(false);
                                 // Queued instead of called directly, because runAsAdministrator
                                 // blocks: the alert's callback returns first, and the request
                                 // starts in a later turn of the main queue. The window may have
                                 // closed in between, hence the second check.
                                 platform::mainQueue().async([this, alive, commands, prompt, failureTitle, completion] {
                                   const auto again = alive.lock();
                                   if (again && *again) runAsAdministrator(commands, prompt, failureTitle, completion);
                                 });
                               });
}

void QTRInstallerUtilityViewController::runAsAdministrator(const Commands& commands, const std::string& prompt,
                                                           const std::string& failureTitle,
                                                           std::function<void(bool)> completion) {
  // The log gets the readable form of the commands; the line that is really run is quoted by
  // shellLine.
  std::string shown;
  for (const auto& command : commands) shown += (shown.empty() ? "" : " && ") + command.displayText();
  appendLog("As administrator: " + shown);
  // Blocks the calling thread until the user has answered and the tools are done.
  const RunOutcome outcome = QuadToneRIPQueueAdmin::runAsAdministrator(commands, prompt);
  // Missing output stands for a cancelled authorisation. That is the user's own choice, so it is
  // logged but raises no alert.
  if (!outcome.output) {
    appendLog("Cancelled.");
    return completion(false);
  }
  appendLog(*outcome.output);
  if (!outcome.succeeded) {
    // completion waits for the answer to this alert, so that an alert it shows itself does not
    // come on top.
    showAlert(failureTitle, PrinterSetupModel::failureSummary(*outcome.output, 6), platform::AlertStyle::warning,
              [completion] { completion(false); });
    return;
  }
  completion(true);
}

// Returns at once; code after the call goes on while the alert is still open. Work that has to
// wait for the answer belongs in then, which may be empty and is skipped if the window is gone.
void QTRInstallerUtilityViewController::showAlert(const std::string& title, const std::string& message,
                                                  platform::AlertStyle style, std::function<void()> then) {
  platform::AlertRequest request;
  request.messageText = title;
  request.informativeText = message;
  request.style = style;
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [alive, then](platform::AlertResponse) {
    const auto token = alive.lock();
    if (token && *token && then) then();
  });
}

// ---- curves

bool QTRInstallerUtilityViewController::ensureCurveFolder(const QuadToneRIPQueue& queue, const std::string& failureTitle) {
  // Returns true only when the name has a folder and that folder exists or was just made. In the
  // other cases it has already told the user, so callers simply stop.
  const auto folder = QuadToneRIPDriver::curveFolder(queue.name);
  if (!folder) {
    showAlert(failureTitle, "It could not be made: the printer's name cannot name a folder.", platform::AlertStyle::warning);
    return false;
  }
  std::error_code exists;
  // An existing folder is taken as it is; its mode is not changed.
  if (std::filesystem::exists(*folder, exists)) return true;
  std::string error;
  if (!makeSharedFolder(*folder, error)) {
    showAlert(failureTitle, "It could not be made: " + error, platform::AlertStyle::warning);
    return false;
  }
  appendLog("Made " + folder->string());
  return true;
}

void QTRInstallerUtilityViewController::addCurves() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  // Copied because the panel stays open for a while, and the files must go to the queue that was
  // selected when it opened.
  const QuadToneRIPQueue chosen = *queue;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.allowsMultipleSelection = true;
  request.allowedTypes = {"quad"};
  request.prompt = "Add";
  request.message = "Choose .quad files to add to " + chosen.name + ".";
  auto& defaults = platform::UserDefaults::standard();
  std::error_code error;
  // Three choices in order: the folder used last if it still exists, the profiles folder if there
  // is one, then the root of all curve folders.
  if (auto last = defaults.stringValue(lastCurveFolderKey); last && std::filesystem::exists(*last, error))
    request.startFolder = std::filesystem::path(*last);
  else if (auto profiles = profilesFolderURL())
    request.startFolder = *profiles;
  else
    request.startFolder = QuadToneRIPDriver::curvesRootFolder();
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginPanel(panels(), request, window(), [this, alive, chosen](platform::FilePanelResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token || !answer.confirmed) return;
    auto& defaults = platform::UserDefaults::standard();
    // Remembers the folder of the first file, so /a/b/Matte.quad stores /a/b. A confirmed panel
    // without files forgets the stored folder.
    if (answer.paths.empty())
      defaults.remove(lastCurveFolderKey);
    else
      defaults.setString(lastCurveFolderKey, answer.paths.front().parent_path().string());
    addCurveFiles(answer.paths, chosen);
  });
}

void QTRInstallerUtilityViewController::addCurveFiles(const std::vector<std::filesystem::path>& files,
                                                      const QuadToneRIPQueue& queue) {
  // Splits the files into accepted ones and problem texts. Problems do not stop the accepted
  // files; they travel along and appear in the closing report.
  const CurveAddition addition = model_.checkCurveFiles(files, queue);
  for (const auto& problem : addition.problems) appendLog(problem);
  if (addition.accepted.empty()) {
    std::string text;
    for (const auto& problem : addition.problems) text += (text.empty() ? "" : "\n") + problem;
    showAlert("Nothing to add", text, platform::AlertStyle::warning);
    return;
  }
  const auto replaced = QuadToneRIPInstallation::replacedCurveNames(addition.accepted, model_.curves);
  // Without a name clash the copy starts at once; otherwise nothing is copied until the user
  // chooses Replace. Cancel drops the whole addition, including files that clash with nothing.
  if (replaced.empty()) return installCurveFiles(addition.accepted, queue, addition.problems);
  const auto text = PrinterSetupModel::replaceConfirmation(replaced, queue.name);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Replace", "Cancel"};
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, addition, queue](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (token && *token && answer.buttonIndex == 0) installCurveFiles(addition.accepted, queue, addition.problems);
  });
}

void QTRInstallerUtilityViewController::installCurveFiles(const std::vector<std::filesystem::path>& files,
                                                          const QuadToneRIPQueue& queue,
                                                          const std::vector<std::string>& problems) {
  // quadcurves cannot take this name, so a copy would sit there unlisted.
  if (const auto refusal = QueueTools::driverToolRefusal(queue.name)) {
    showAlert(PrinterSetupModel::addedTitle(0, files.size(), problems.size(), "", queue.name), *refusal,
              platform::AlertStyle::warning);
    return;
  }
  // A true result also means that curveFolder has a value for this name, which the dereference on
  // the next line relies on.
  if (!ensureCurveFolder(queue, queue.name + " has no curve folder")) return;
  const auto folder = *QuadToneRIPDriver::curveFolder(queue.name);
  std::string names;
  for (const auto& file : files) names += (names.empty() ? "" : ", ") + file.filename().string();
  appendLog("Copying into " + folder.string() + ": " + names);
  const auto result = QuadToneRIPInstallation::copyCurves(files, folder);
  for (const auto& [name, message] : result.failures) appendLog(name + ": " + message);
  // The table shows the copied files now, before quadcurves has run; refreshPrintDialogCurves
  // reloads it once more afterwards.
  reloadCurves(true);
  // Copy failures come first, then the files turned down earlier. If three files were chosen, one
  // was turned down and one of the other two fails to copy, the report has two lines and
  // addedTitle gets 1 copied, 2 tried and 1 problem.
  std::vector<std::string> report;
  for (const auto& [name, message] : result.failures) report.push_back("• " + name + ": " + message);
  for (const auto& problem : problems) report.push_back("• " + problem);
  const std::string firstName = result.copied.empty() ? "" : result.copied.front().stem().string();
  const std::string title =
      PrinterSetupModel::addedTitle(result.copied.size(), files.size(), problems.size(), firstName, queue.name);
  // Nothing new is in the folder, so there is no reason to run quadcurves; the report is shown
  // straight away.
  if (result.copied.empty()) {
    std::string text;
    for (const auto& line : report) text += (text.empty() ? "" : "\n") + line;
    showAlert(title, text, platform::AlertStyle::warning);
    return;
  }
  refreshPrintDialogCurves(queue, refreshingStatus,
                           "QuadToneRIP needs an administrator to list the new curves in the Print dialog.",
                           [this, report, title](bool refreshed) {
                             // A plain notice needs both a refreshed list and an empty report. One
                             // failed file or a failed refresh makes it a warning.
                             showAlert(title, PrinterSetupModel::addedReport(refreshed, report),
                                       refreshed && report.empty() ? platform::AlertStyle::informational
                                                                   : platform::AlertStyle::warning);
                           });
}

// Runs quadcurves for one queue, first with the user's rights. In each branch the table is
// reloaded before completion, so completion finds the new curve states, and completion is called
// once unless the window goes away first.
void QTRInstallerUtilityViewController::refreshPrintDialogCurves(const QuadToneRIPQueue& queue,
                                                                 const std::string& status, const std::string& prompt,
                                                                 std::function<void(bool)> completion) {
  // Tested here as well as in installCurveFiles, because trashing and the Refresh button come here
  // directly.
  if (const auto refusal = QueueTools::driverToolRefusal(queue.name)) {
    showAlert(queue.name + "'s curve list was not refreshed", *refusal, platform::AlertStyle::warning,
              [this, completion] {
                reloadCurves(true);
                completion(false);
              });
    return;
  }
  const Commands commands{QuadToneRIPQueueAdmin::quadcurvesCommand(queue.name)};
  appendLog(commands.front().displayText());
  runJob(status, [commands] { return QuadToneRIPQueueAdmin::run(commands); },
         [this, commands, queue, prompt, completion](RunOutcome outcome) {
           appendLog(outcome.output.value_or(""));
           const std::string failureTitle = queue.name + "'s curve list was not refreshed";
           if (outcome.succeeded) {
             reloadCurves(true);
             completion(true);
           } else if (outcome.refused) {
             // Only a refusal asks for an administrator. Declining still reloads the table and
             // reports false.
             confirmAdministratorRun(commands, prompt, failureTitle, [this, completion](bool succeeded) {
               reloadCurves(true);
               completion(succeeded);
             });
           } else {
             // The closing alert of an addition waits for this one.
             showAlert(failureTitle, PrinterSetupModel::failureSummary(outcome.output.value_or(""), 6),
                       platform::AlertStyle::warning, [this, completion] {
                         reloadCurves(true);
                         completion(false);
                       });
           }
         });
}

void QTRInstallerUtilityViewController::trashCurves() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const QuadToneRIPQueue chosen = *queue;
  std::vector<std::filesystem::path> files;
  // The paths are copied out before the first move, as the curve list can be reloaded while files
  // are still on their way to the Trash.
  for (const auto& curve : model_.selectedCurves()) files.push_back(curve.file);
  if (files.empty()) return;
  // Gathers the results of all moves for one report at the end. It has no lock, so it relies on
  // the callbacks not running at the same time.
  struct Progress {
    std::vector<std::filesystem::path> moved;
    std::string error;
    std::size_t pending = 0;
  };
  // Shared by the callbacks, because this method may return before the last of them has run.
  auto progress = std::make_shared<Progress>();
  // Set to the full count before the first move; counting up inside the loop could reach zero
  // early if a callback came at once.
  progress->pending = files.size();
  std::weak_ptr<bool> alive = alive_;
  for (const auto& file : files) {
    platform::Workspace::moveToTrash(file, [this, alive, progress, file, chosen](std::optional<std::filesystem::path> trashed,
                                                                              const std::string& error) {
      if (trashed)
        progress->moved.push_back(file);
      else if (progress->error.empty())
        progress->error = error;
      // The callbacks before the last stop here. With three files the count goes 2, 1, 0, and the
      // third one reports for all of them. This comes before the window check, so the count stays
      // right in any case.
      if (--progress->pending > 0) return;
      const auto token = alive.lock();
      if (!token || !*token) return;
      const auto& moved = progress->moved;
      if (!moved.empty()) {
        std::string names;
        for (const auto& path : moved) names += (names.empty() ? "" : ", ") + path.filename().string();
        appendLog("Moved to the Trash: " + names);
      }
      if (!progress->error.empty())
        showAlert(moved.empty() ? "Not moved to the Trash" : "Some curves were not moved to the Trash",
                  progress->error +
                      "\n\nA curve another user of this computer added can be moved only by that user or an "
                      "administrator.",
                  platform::AlertStyle::warning);
      reloadCurves(true);
      // With nothing moved the folder is unchanged, so neither the note nor the quadcurves run is
      // needed. After a partial success both follow, even though the alert above may still be
      // open.
      if (moved.empty()) return;
      model_.curvesNote = PrinterSetupModel::trashNote(moved);
      showCurvesNote();
      refreshPrintDialogCurves(chosen, refreshingStatus,
                               "QuadToneRIP needs an administrator to take the curve out of the Print dialog's list.",
                               [](bool) {});
    });
  }
}

void QTRInstallerUtilityViewController::revealCurves() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const auto selected = model_.selectedCurves();
  // Selected curves are shown as files; without a selection the queue's folder itself is opened.
  if (!selected.empty()) {
    for (const auto& curve : selected) platform::Workspace::revealFile(curve.file);
    return;
  }
  // The folder may not exist yet for a queue without curves, so it is made before it is opened.
  if (!ensureCurveFolder(*queue, queue->name + " has no curve folder yet")) return;
  platform::Workspace::openPath(*QuadToneRIPDriver::curveFolder(queue->name));
}

void QTRInstallerUtilityViewController::refreshList() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  refreshPrintDialogCurves(*queue, "Checking " + queue->name + "'s curves…",
                           "QuadToneRIP needs an administrator to rebuild the Print dialog's curve list.",
                           [this](bool refreshed) {
                             // The note claims a fresh check, so after a failed or cancelled run
                             // the earlier note stays.
                             if (!refreshed) return;
                             model_.curvesNote = {"Checked just now. A curve quadcurves leaves out of the Print dialog "
                                                  "shows in red, with the reason.",
                                                  NoteTone::secondary};
                             showCurvesNote();
                           });
}

void QTRInstallerUtilityViewController::removeQueue() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const QuadToneRIPQueue chosen = *queue;
  // Counted before the question, and used again after it, so the checkbox and the decision about
  // the folder rest on the same number.
  const std::size_t count = model_.curves.size();
  const auto text = PrinterSetupModel::removeConfirmation(chosen.name, count);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Remove", "Cancel"};
  // With no curves there is nothing to lose, so the question about the folder is left out.
  if (count > 0) request.checkBoxTitle = "Also move its curve folder to the Trash";
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, chosen, count](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token || answer.buttonIndex != 0) return;
    // A queue without listed curves has its folder trashed unasked. With 3 curves the checkbox
    // decides: off keeps the folder, on moves it.
    const bool trashFolder = count == 0 || answer.checkBoxOn;
    const Commands commands{QuadToneRIPQueueAdmin::removeQueueCommand(chosen.name)};
    appendLog(commands.front().displayText());
    // The queue is removed first and the folder follows in removeFinished, so a failed removal
    // leaves the curves where they are.
    runJob("Removing " + chosen.name + "…", [commands] { return QuadToneRIPQueueAdmin::run(commands); },
           [this, commands, chosen, trashFolder](RunOutcome outcome) {
             appendLog(outcome.output.value_or(""));
             const std::string failureTitle = "“" + chosen.name + "” was not removed";
             if (outcome.succeeded)
               removeFinished(chosen, trashFolder, true);
             else if (outcome.refused)
               confirmAdministratorRun(commands,
                                       "QuadToneRIP needs an administrator to remove the printer “" + chosen.name + "”.",
                                       failureTitle, [this, chosen, trashFolder](bool succeeded) {
                                         removeFinished(chosen, trashFolder, succeeded);
                                       });
             else
               showAlert(failureTitle, PrinterSetupModel::failureSummary(outcome.output.value_or(""), 6),
                         platform::AlertStyle::warning);
           });
  });
}

void QTRInstallerUtilityViewController::removeFinished(const QuadToneRIPQueue& queue, bool trashFolder, bool succeeded) {
  // The user has already seen a failure alert or has cancelled, so there is nothing to add and the
  // folder stays.
  if (!succeeded) return;
  reloadQueues(std::nullopt);
  refreshConnections(false);
  // Only a direct child of the curve root ever goes, never the root itself.
  const auto folder = QuadToneRIPDriver::curveFolder(queue.name);
  std::error_code error;
  // The folder stays when the user kept it, and there is nothing to move when the name has no
  // folder or the folder does not exist.
  if (!trashFolder || !folder || !std::filesystem::exists(*folder, error)) return;
  std::weak_ptr<bool> alive = alive_;
  platform::Workspace::moveToTrash(*folder, [this, alive, queue, folder = *folder](std::optional<std::filesystem::path> trashed,
                                                                                const std::string& message) {
    const auto token = alive.lock();
    // Success is silent. Only a failed move is reported, together with the path, so the user can
    // deal with the folder by hand.
    if (!token || !*token || trashed) return;
    showAlert("“" + queue.name + "” is removed; its folder is not in the Trash",
              message + "\n\nThe folder is " + folder.string() + ".", platform::AlertStyle::warning);
  });
}

// ---- the launcher

void QuadToneRIPPrinterSetupLauncher::registerScene(std::optional<std::filesystem::path> resourceFolder) {
  // The scene name and identifier are the same strings showPrinterSetup puts into its spec, so
  // both places must change together. The resource folder is captured by value because the window
  // is built later, after this call has returned.
  platform::SceneRegistry::shared().registerScene(
      "QuadToneRIPPrinterSetupScene", "QTRInstallerUtilityViewController",
      [resourceFolder] { return std::make_unique<QTRInstallerUtilityViewController>(resourceFolder); });
}

QTRInstallerUtilityViewController* QuadToneRIPPrinterSetupLauncher::showPrinterSetup() {
  // Asked before show, which creates the window; afterwards the answer would no longer tell a
  // first showing.
  const bool firstShowing = platform::WindowLauncher::openWindowOf<QTRInstallerUtilityViewController>() == nullptr;
  platform::WindowSpec spec;
  spec.scene = "QuadToneRIPPrinterSetupScene";
  spec.identifier = "QTRInstallerUtilityViewController";
  spec.contentSize = QSize(760, 760);
  spec.title = "QuadToneRIP Printer Setup";
  // Closing only hides the window, so its controller and model live on and showEvent has to
  // refresh them.
  spec.hidesOnClose = true;
  const bool saved = platform::FrameAutosave::hasSavedFrame("QuadToneRIPPrinterSetup");
  spec.frameAutosaveName = "QuadToneRIPPrinterSetup";
  auto* controller = platform::WindowLauncher::show<QTRInstallerUtilityViewController>(spec);
  // Centred only at the first showing and without a saved frame; otherwise the window would lose
  // the place the user gave it.
  if (controller && firstShowing && !saved) centerOnScreen(controller->window());
  return controller;
}

}  // namespace app
