/*
 * Drives the window that adds, updates and removes SorvaneRIP printers and looks after the profile
 * files of the chosen one. A model object holds the choices, texts, notes and log; handlers here
 * copy a control's value into it, let it work out the consequences, then write its answers back to
 * the widgets. Slow work runs on a background queue and returns to the main queue, where a shared
 * alive flag is tested before the controller is touched. Commands to the queue tool run as jobs
 * that mark the model busy, and adding or removing a printer turns to an administrator only when
 * the first try reports that it needs one. The launcher at the end registers the scene and opens
 * its window.
 */
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"

#include "VelinorApp/Common/JoinedText.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "platform/core/DispatchQueue.hpp"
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
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace app {

using namespace setupwidgets;
namespace fs = std::filesystem;

namespace {

using Installation = SorvaneRIPInstallation;
using Outcome = SorvaneRIPQueueAdmin::Outcome;

// Extensions without the dot. The drop test and the open panel share this list, so a new type
// added here reaches both.
const std::vector<std::string> profileTypes{"sch", "quad", "sorvanecurves"};
// Cell keys in the order of the headings set in buildLayout. fillProfileTable indexes this array
// with a fixed bound of 4, so the keys, the headings, the widths and that bound have to change
// together.
const char* const columns[] = {"name", "kind", "modified", "status"};

// Blocks; run inside background work only.
Outcome runToolCommand(const std::vector<std::string>& arguments) {
  // The tool is looked up again for each run. When it is not found, a run with exit code -1 and
  // the missing-tools text is classified instead, so callers get an ordinary Outcome and need no
  // separate path for it.
  const auto tool = Installation::toolURL(Installation::queueToolName);
  if (!tool) return Installation::classifyRun(-1, Installation::toolsMissingText, Installation::isAdministrator());
  return Installation::classifyRun(Installation::run(*tool, arguments), Installation::isAdministrator());
}

// The overload with an error code does not throw. A path that cannot be examined gives false, so
// callers treat it like one that does not exist.
bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string quoted(const std::string& name) { return "“" + name + "”"; }

}  // namespace

// The order matters: the later steps write to widgets that ui_ holds only after buildLayout, and
// the model popup can be filled only once the models are loaded. The connection search started
// last runs in the background, so the constructor returns before its result is in.
SorvaneRIPInstallerUtilityViewController::SorvaneRIPInstallerUtilityViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("SorvaneRIPInstallerUtilityViewController");
  setWindowTitle("SorvaneRIP Printer Setup");
  buildLayout();
  model_.loadModels();
  fillModelPopup();
  model_.profilesNote = SorvaneRIPSetupModel::hintNote();
  showProfilesNote();
  updateInstallationStatus();
  reloadQueues(std::nullopt);
  refreshConnections(true);
}

// Callbacks hold only a weak reference to the flag. They find it either false or gone and return
// before using the controller. This relies on the destructor running on the main thread, as the
// callbacks do, so that the controller cannot vanish between a callback's test and its work.
SorvaneRIPInstallerUtilityViewController::~SorvaneRIPInstallerUtilityViewController() {
  *alive_ = false;
  // Qt would drop this connection with the QObject base, but that is destroyed after the members
  // the handler uses.
  if (activationObserver_) disconnect(activationObserver_);
}

// Plain pointers are taken, so the caller has to keep both presenters alive for as long as this
// controller may show an alert or a panel. Null for either one selects the platform's default.
void SorvaneRIPInstallerUtilityViewController::setPresenters(platform::AlertPresenter* alerts,
                                                             platform::FilePanelPresenter* panels) {
  alerts_ = alerts;
  panels_ = panels;
}

platform::AlertPresenter& SorvaneRIPInstallerUtilityViewController::alerts() {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

platform::FilePanelPresenter& SorvaneRIPInstallerUtilityViewController::panels() {
  return panels_ ? *panels_ : platform::defaultFilePanelPresenter();
}

// ---- layout

void SorvaneRIPInstallerUtilityViewController::buildLayout() {
  setMinimumWidth(740);
  resize(780, 800);
  setupwidgets::PrinterSetupTexts texts;
  texts.title = "SorvaneRIP Printer Setup";
  texts.intro = "Add your Epson as a SorvaneRIP printer, then give it the profiles it prints with: .sch profiles from "
                "Velinor, .quad curves from QuadToneRIP, or .sorvanecurves sets.";
  texts.filesHeading = "Profiles";
  texts.addressPlaceholder = "IP address or host name, e.g. 192.168.1.40";
  texts.tableName = "profileTable";
  texts.columns = {"Profile", "Type", "Changed", "Status"};
  // Wider than the type, date and status need in the usual fonts here.
  texts.columnWidths = {220, 175, 160, 150};
  texts.addFilesTitle = "Add Profiles…";
  texts.addFilesName = "addProfilesButton";
  texts.refreshToolTip = "Checks every file in the folder now and rebuilds the printer's Profile list (SorvaneRIP also "
                         "does it by itself within half a minute).";
  texts.filesNoteName = "profilesNote";
  // The connections below use the widgets returned here, so this call has to come before them.
  ui_ = setupwidgets::buildPrinterSetupLayout(this, texts);
  ui_.nameField->setPlaceholderText("SorvaneP800");

  connect(ui_.searchButton, &QPushButton::clicked, this, [this] { refreshConnections(true); });
  // QComboBox emits activated only for a choice by the user, not when code changes the index.
  // Refilling the popups therefore does not run these handlers again.
  connect(ui_.connectionPopup, &QComboBox::activated, this, [this] {
    model_.connectionTag = selectedTag(ui_.connectionPopup);
    connectionDidChange(true);
  });
  connect(ui_.modelPopup, &QComboBox::activated, this, [this] { modelChanged(); });
  // textEdited is silent when code calls setText. A name that the model proposes and this class
  // writes into the field is therefore not recorded as typed by the user.
  connect(ui_.nameField, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.nameTyped(text.toStdString());
    updateConnectionNote();
    updateCreateState();
  });
  connect(ui_.addressField, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.addressText = text.toStdString();
    updateConnectionNote();
    updateCreateState();
  });
  connect(ui_.createButton, &QPushButton::clicked, this, [this] { createQueue(); });
  // A note about the previous printer's files would mislead here, so it goes back to the general
  // hint before the new printer's profiles are loaded.
  connect(ui_.queuePopup, &QComboBox::activated, this, [this] {
    model_.queueTag = selectedTag(ui_.queuePopup);
    model_.profilesNote = SorvaneRIPSetupModel::hintNote();
    showProfilesNote();
    reloadProfiles(true);
  });
  connect(ui_.addFilesButton, &QPushButton::clicked, this, [this] { addProfiles(); });
  connect(ui_.trashButton, &QPushButton::clicked, this, [this] { trashProfiles(); });
  connect(ui_.revealButton, &QPushButton::clicked, this, [this] { revealProfiles(); });
  connect(ui_.refreshButton, &QPushButton::clicked, this, [this] { refreshList(); });
  connect(ui_.removeQueueButton, &QPushButton::clicked, this, [this] { removeQueue(); });
  connect(ui_.detailsButton, &QToolButton::toggled, this, [this] { toggleDetails(); });
  // Unlike the popup signals above, this one also fires when code changes the selection. The flag
  // keeps a table refill from being taken for a user's choice.
  connect(ui_.tableView, &QTableWidget::itemSelectionChanged, this, [this] {
    if (updatingControls_) return;
    // The set puts the rows in ascending order and drops duplicates: rows clicked as 4, 1, 3 reach
    // the model as 1, 3, 4.
    std::set<int> rows;
    for (const QModelIndex& index : ui_.tableView->selectionModel()->selectedRows()) rows.insert(index.row());
    model_.selectedRows.assign(rows.begin(), rows.end());
    updateProfileButtons();
    model_.profileSelectionChanged();
    showProfilesNote();
  });
  connect(ui_.tableView, &QTableWidget::cellDoubleClicked, this, [this] { revealProfiles(); });

  // Drops go to the whole table, whatever row they are over.
  drops_ = new platform::DropOverlay(ui_.tableView);
  // Decides only whether the drag may land: there must be a chosen printer, no running job, an
  // installation and files that pass the type test. Each file is checked properly after the drop,
  // in addProfileFiles.
  drops_->operationFor = [this](const QMimeData& data) {
    if (!model_.selectedQueue() || model_.busy() || !SorvaneRIPSetupModel::isInstalled() ||
        !platform::FileDrag::anyAccepted(platform::FileDrag::files(&data), profileTypes))
      return Qt::IgnoreAction;
    return Qt::CopyAction;
  };
  drops_->handleDrop = [this](const QMimeData& data) {
    const auto* queue = model_.selectedQueue();
    if (!queue) return false;
    // A copy, because selectedQueue points into the model and the list may be reloaded before the
    // queued block runs. It also ties the files to the printer that was chosen at the moment of
    // the drop.
    const SorvaneRIPQueue chosen = *queue;
    const auto files = platform::FileDrag::files(&data);
    std::weak_ptr<bool> alive = alive_;
    // After the drag has ended, so alerts do not show inside it.
    platform::mainQueue().async([this, alive, files, chosen] {
      const auto token = alive.lock();
      if (token && *token) addProfileFiles(files, chosen);
    });
    return true;
  };
}

// ---- showing

void SorvaneRIPInstallerUtilityViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events can follow one another without a hide between them. Deleting the old timer first
  // leaves a single one running; on the first showing the pointer is null and delete does nothing.
  delete refreshTimer_;
  // Parented: it goes with the controller and never calls a dead one.
  refreshTimer_ = new QTimer(this);
  // Every 5 seconds the folder is looked at without force, so the table is redrawn only when the
  // model reports something to show.
  refreshTimer_->setInterval(5000);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { reloadProfiles(false); });
  refreshTimer_->start();
  // Connected once per showing; hideEvent clears the handle so that the next showing connects
  // again. Coming back to the application rereads the installation and the printers, which may
  // have been changed elsewhere in the meantime.
  if (!activationObserver_)
    activationObserver_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) return;
      updateInstallationStatus();
      reloadQueues(std::nullopt);
    });
}

// Stops the polling and the activation handler while nobody can see the window. Both members must
// be reset, not just stopped: showEvent deletes the old timer pointer and connects only when the
// handle is empty.
void SorvaneRIPInstallerUtilityViewController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  delete refreshTimer_;
  refreshTimer_ = nullptr;
  if (activationObserver_) disconnect(activationObserver_);
  activationObserver_ = {};
}

// ---- status, printers, profiles

void SorvaneRIPInstallerUtilityViewController::updateInstallationStatus() {
  // The stored version is used again by createFinished for its message, so it is as fresh as the
  // last status update.
  version_ = SorvaneRIPSetupModel::isInstalled() ? Installation::versionText() : std::nullopt;
  showNote(ui_.statusLabel, SorvaneRIPSetupModel::statusLine(version_));
  updateCreateState();
  updateProfileButtons();
}

// Passing a name asks the model to select that printer, as after adding one; nullopt names no
// preference. The model settles its tag first, because both the popup and the profile list depend
// on it.
void SorvaneRIPInstallerUtilityViewController::reloadQueues(const std::optional<std::string>& selecting) {
  model_.reloadQueues(selecting);
  fillQueuePopup();
  reloadProfiles(true);
  updateCreateState();
}

void SorvaneRIPInstallerUtilityViewController::fillQueuePopup() {
  updatingControls_ = true;
  fillPopup(ui_.queuePopup, model_.queueItems(), model_.queueTag);
  updatingControls_ = false;
}

// A false answer from the model leaves the table alone, so the regular timer call does not disturb
// the rows or the selection. With force set, callers ask for a fresh load after a change they know
// about.
void SorvaneRIPInstallerUtilityViewController::reloadProfiles(bool force) {
  if (!model_.reloadProfiles(force)) return;
  fillProfileTable();
  updateProfileButtons();
  updateQueueInfo();
}

void SorvaneRIPInstallerUtilityViewController::fillProfileTable() {
  // Clearing and selecting rows emits selection signals. Without this flag the handler would
  // assign model_.selectedRows from a half-filled table, and would do so while the loop at the end
  // of this method is still iterating over that vector.
  updatingControls_ = true;
  ui_.tableView->clearContents();
  ui_.tableView->setRowCount(static_cast<int>(model_.profiles.size()));
  // Created on the first fill and then kept, so a default locale set later does not change how the
  // dates look.
  static const QLocale locale;
  for (int row = 0; row < ui_.tableView->rowCount(); ++row) {
    const auto& profile = model_.profiles[static_cast<std::size_t>(row)];
    std::string changed;
    // A profile without a date keeps an empty text. Otherwise the time is cut to whole
    // milliseconds, so 1.2349 seconds after the epoch becomes 1234, which Qt counts from the start
    // of 1970 in UTC and shows in local time.
    if (profile.modified) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(profile.modified->time_since_epoch()).count();
      changed = locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat).toStdString();
    }
    for (int column = 0; column < 4; ++column) {
      const auto cell = SorvaneRIPSetupModel::profileCell(profile, columns[column], changed);
      // The table takes ownership of each item in setItem and deletes it in the next
      // clearContents, so no pointer to an item may be kept across a refill.
      auto* item = new QTableWidgetItem(qs(cell.text));
      item->setForeground(cell.primary ? platform::SemanticColors::label() : toneColor(cell.tone));
      if (!cell.toolTip.empty()) item->setToolTip(qs(cell.toolTip));
      ui_.tableView->setItem(row, column, item);
    }
  }
  ui_.tableView->clearSelection();
  for (const int row : model_.selectedRows) ui_.tableView->selectRow(row);
  updatingControls_ = false;
}

void SorvaneRIPInstallerUtilityViewController::updateQueueInfo() {
  showNote(ui_.queueInfo, model_.queueInfo());
  ui_.queueInfo->setToolTip(qs(model_.queueInfoToolTip()));
}

// Nothing here updates by itself. Code that changes the selection, the profile list, the
// installation status or the busy state has to call this afterwards, or the buttons keep answering
// for the old state.
void SorvaneRIPInstallerUtilityViewController::updateProfileButtons() {
  const auto buttons = model_.profileButtons();
  ui_.addFilesButton->setEnabled(buttons.add);
  ui_.trashButton->setEnabled(buttons.trash);
  ui_.revealButton->setEnabled(buttons.reveal);
  ui_.refreshButton->setEnabled(buttons.refresh);
  ui_.removeQueueButton->setEnabled(buttons.remove);
  ui_.queuePopup->setEnabled(buttons.queuePopup);
}

void SorvaneRIPInstallerUtilityViewController::showProfilesNote() { showNote(ui_.filesNote, model_.profilesNote); }

// The model keeps the log and reports whether the view needs new text. Replacing the text resets
// the scroll position, so the bar is moved to its maximum afterwards to keep the latest lines in
// sight.
void SorvaneRIPInstallerUtilityViewController::appendLog(const std::string& text) {
  if (!model_.appendLog(text)) return;
  ui_.logView->setPlainText(qs(model_.log));
  ui_.logView->verticalScrollBar()->setValue(ui_.logView->verticalScrollBar()->maximum());
}

// Only the view is hidden. appendLog goes on filling it, so opening the details later shows what
// was logged before.
void SorvaneRIPInstallerUtilityViewController::toggleDetails() {
  ui_.logView->setVisible(ui_.detailsButton->isChecked());
  ui_.detailsButton->setArrowType(ui_.detailsButton->isChecked() ? Qt::DownArrow : Qt::RightArrow);
}

// ---- adding a printer

void SorvaneRIPInstallerUtilityViewController::fillModelPopup() {
  fillPopup(ui_.modelPopup, model_.modelItems(), model_.modelTag);
}

void SorvaneRIPInstallerUtilityViewController::fillConnectionPopup() {
  fillPopup(ui_.connectionPopup, model_.connectionItems(), model_.connectionTag);
}

// Each refresh gets a generation from the model and carries it through the background work. The
// model uses the returned result to tell whether it still applies, so refreshes may overlap and
// finish in any order.
void SorvaneRIPInstallerUtilityViewController::refreshConnections(bool search) {
  const auto generation = model_.beginConnectionRefresh(search);
  // Only a real search shows the spinner and blocks the button. A refresh with false runs quietly,
  // for example after a printer was added or removed.
  if (search) {
    ui_.searchSpinner->show();
    ui_.searchButton->setEnabled(false);
    fillConnectionPopup();
    updateConnectionNote();
  }
  ++refreshesInFlight_;
  std::weak_ptr<bool> alive = alive_;
  // lastFound and the models are copied into the block, because model_ belongs to the main thread
  // and may change while the worker runs.
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([this, alive, generation, search, lastFound = model_.lastFound, models = model_.models] {
        auto result = SorvaneRIPSetupModel::runConnectionRefresh(generation, search, lastFound, models);
        platform::mainQueue().async([this, alive, result = std::move(result)] {
          const auto token = alive.lock();
          if (!token || !*token) return;
          --refreshesInFlight_;
          // The model may write to its log while it takes the result, without passing through
          // appendLog. Comparing the size before and after shows whether the view has to be filled
          // again.
          const std::size_t logged = model_.log.size();
          const auto taken = model_.connectionRefreshFinished(result);
          if (model_.log.size() != logged) ui_.logView->setPlainText(qs(model_.log));
          // An older refresh can finish while a newer search is still under way. The spinner and
          // the disabled button then stay until the model no longer reports a search.
          if (!model_.searching) {
            ui_.searchSpinner->hide();
            ui_.searchButton->setEnabled(true);
          }
          // Only an applied result reaches the controls. A stale search is followed by a refresh
          // without searching, which starts from the model's current lastFound, while a stale
          // plain refresh is simply dropped.
          switch (taken) {
            case SorvaneRIPSetupModel::RefreshTaken::applied:
              fillConnectionPopup();
              connectionDidChange(false);
              updateQueueInfo();
              break;
            case SorvaneRIPSetupModel::RefreshTaken::staleSearch: refreshConnections(false); break;
            case SorvaneRIPSetupModel::RefreshTaken::stale: break;
          }
        });
      });
}

// Runs both for a choice by the user and for a finished refresh. The model reacts first and may
// settle on another printer model or name; the controls are then brought into line with it.
void SorvaneRIPInstallerUtilityViewController::connectionDidChange(bool byUser) {
  ui_.addressRow->setVisible(model_.connectionTag == SorvaneRIPSetupModel::networkAddressTag);
  const int before = model_.modelTag;
  model_.connectionChanged();
  if (model_.modelTag != before) fillModelPopup();
  // Writing the same text again would still move the cursor to the end, which would disturb
  // someone typing while a refresh comes in.
  if (ui_.nameField->text().toStdString() != model_.nameText) ui_.nameField->setText(qs(model_.nameText));
  // The focus moves only when the user picked the address entry. A background refresh must not
  // pull it out of another field.
  if (byUser && model_.connectionTag == SorvaneRIPSetupModel::networkAddressTag) ui_.addressField->setFocus();
  updateConnectionNote();
  updateCreateState();
}

// The chosen tag has to be in the model before its own modelChanged runs, since that step works on
// the model's state and can leave a different name to show.
void SorvaneRIPInstallerUtilityViewController::modelChanged() {
  model_.modelTag = selectedTag(ui_.modelPopup);
  model_.modelChanged();
  if (ui_.nameField->text().toStdString() != model_.nameText) ui_.nameField->setText(qs(model_.nameText));
  updateCreateState();
}

void SorvaneRIPInstallerUtilityViewController::updateConnectionNote() {
  showNote(ui_.connectionNote, model_.connectionNote());
}

// The hint, the button title and the enabled state come from one form, so they always agree with
// each other. Call this after a change to the name, address, connection, printer model or busy
// state.
void SorvaneRIPInstallerUtilityViewController::updateCreateState() {
  const auto form = model_.createForm();
  showNote(ui_.nameHint, form.nameHint);
  ui_.createButton->setText(qs(form.buttonTitle));
  ui_.createButton->setEnabled(form.buttonEnabled);
}

// The model checks the form itself and returns nothing when there is no valid run, so a click that
// comes too late has no effect.
void SorvaneRIPInstallerUtilityViewController::createQueue() {
  const auto run = model_.createRun();
  if (!run) return;
  appendLog(SorvaneRIPSetupModel::commandLine(run->arguments));
  const auto arguments = run->arguments;
  // For a new printer called SorvaneP800 the text reads "Adding SorvaneP800…"; when run->update is
  // set it begins with "Updating ". The job receives its own copy of the arguments, because run
  // ends with this method.
  beginJob<Outcome>((run->update ? "Updating " : "Adding ") + run->name + "…",
                    [arguments] { return runToolCommand(arguments); },
                    [this, run = *run](Outcome outcome) {
                      appendLog(outcome.output);
                      const std::string failureTitle =
                          quoted(run.name) + (run.update ? " was not updated" : " was not added");
                      // Three ways on: success finishes at once, an ordinary failure is shown, and
                      // a failure for lack of rights offers the same arguments again as
                      // administrator.
                      if (outcome.succeeded)
                        createFinished(run);
                      else if (!outcome.needsAdministrator)
                        showMessage(failureTitle, failureText(outcome.output), platform::AlertStyle::warning);
                      else
                        runAsAdministratorAfterConfirming(
                            run.arguments, "SorvaneRIP needs an administrator to add the printer " + quoted(run.name) + ".",
                            failureTitle, [this, run](bool succeeded) {
                              // Nothing is needed for false: a failure has already been shown by
                              // then, and a cancelled request ends without a message.
                              if (succeeded) createFinished(run);
                            });
                    });
}

void SorvaneRIPInstallerUtilityViewController::createFinished(const SorvaneRIPSetupModel::CreateRun& run) {
  // Cleared before the refresh below, so that the name typed for this printer no longer counts as
  // an edit when the model next settles on a name.
  model_.nameEdited = false;
  reloadQueues(run.name);
  refreshConnections(false);
  const auto text = SorvaneRIPSetupModel::createdText(run, version_);
  showMessage(text.title, text.message, platform::AlertStyle::informational);
}

// ---- jobs, messages and the administrator

template <class Result>
void SorvaneRIPInstallerUtilityViewController::beginJob(const std::string& text, std::function<Result()> work,
                                                        std::function<void(Result)> completion) {
  // The model has to know about the job before the two update calls, since they ask it what to
  // enable. The work itself runs on another thread, so it must use only what it captured and leave
  // widgets and model_ alone.
  model_.jobStarted();
  ui_.workLabel->setText(qs(text));
  ui_.workSpinner->show();
  updateCreateState();
  updateProfileButtons();
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([this, alive, work, completion] {
    Result result = work();
    platform::mainQueue().async([this, alive, completion, result = std::move(result)] {
      // If the window is gone, the work has still been done, but its result is dropped and the
      // completion never runs.
      const auto token = alive.lock();
      if (!token || !*token) return;
      model_.jobEnded();
      // Another job may still be running. In that case the model stays busy and the spinner and
      // label remain for it.
      if (!model_.busy()) {
        ui_.workLabel->clear();
        ui_.workSpinner->hide();
      }
      updateCreateState();
      updateProfileButtons();
      // Last on purpose: the completion may start the next job, as the administrator path does,
      // and its label and busy state would otherwise be wiped by the lines above.
      completion(result);
    });
  });
}

void SorvaneRIPInstallerUtilityViewController::runAsAdministratorAfterConfirming(
    const std::vector<std::string>& arguments, const std::string& prompt, const std::string& failureTitle,
    std::function<void(bool)> completion) {
  // While the controller lives, the completion gets true only for a successful run, and false
  // after a cancel or a failure. Failures are shown here with failureTitle, so callers must not
  // show them a second time.
  platform::AlertRequest request;
  request.messageText = "This needs an administrator";
  request.informativeText = "The system lets only administrators add and remove printers. Click Continue, then enter "
                            "an administrator's name and password.";
  request.buttons = {"Continue…", "Cancel"};
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(
      alerts(), request, window(), [this, alive, arguments, prompt, failureTitle, completion](platform::AlertResponse answer) {
        const auto token = alive.lock();
        if (!token || !*token) return;
        // The index follows the order of request.buttons: 0 is Continue, and anything else counts
        // as a cancel.
        if (answer.buttonIndex != 0) return completion(false);
        appendLog("As administrator: " + SorvaneRIPSetupModel::commandLine(arguments));
        // A job like any other, so the window stays busy until it ends.
        using AdminResult = std::optional<std::pair<bool, std::string>>;
        beginJob<AdminResult>(
            "Waiting for an administrator…", [arguments, prompt] { return Installation::runAsAdministrator(arguments, prompt); },
            [this, failureTitle, completion](AdminResult result) {
              // No value means the administrator request was cancelled, which is logged but not
              // shown as an error. Otherwise the pair holds success first and the output second.
              if (!result) {
                appendLog("Cancelled.");
                return completion(false);
              }
              appendLog(result->second);
              if (!result->first) showMessage(failureTitle, failureText(result->second), platform::AlertStyle::warning);
              completion(result->first);
            });
      });
}

void SorvaneRIPInstallerUtilityViewController::showMessage(const std::string& title, const std::string& message,
                                                           platform::AlertStyle style) {
  platform::AlertRequest request;
  request.messageText = title;
  request.informativeText = message;
  request.style = style;
  platform::Sheets::beginAlert(alerts(), request, window(), [](platform::AlertResponse) {});
}

// For alerts only. The log receives the full output, while the message picked from it has its
// driver IDs replaced before the user reads it.
std::string SorvaneRIPInstallerUtilityViewController::failureText(const std::string& output) const {
  return Installation::replacingDriverIDs(SorvaneRIPSetupModel::failureMessage(output, 6));
}

// ---- profiles

void SorvaneRIPInstallerUtilityViewController::addProfiles() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  // The five-second timer and a return to the application can reload the lists while the panel is
  // open, so a pointer into the model could not be kept. The files go to the printer named in the
  // panel, even if the choice changes.
  const SorvaneRIPQueue chosen = *queue;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.allowsMultipleSelection = true;
  request.allowedTypes = profileTypes;
  request.prompt = "Add";
  request.message = "Choose .sch, .quad or .sorvanecurves files to add to " + chosen.name + ".";
  auto& defaults = platform::UserDefaults::standard();
  // The first folder that fits wins: the last one used if it still exists, then the QuadToneRIP
  // curves folder, then the profiles folder. If none is available, startFolder stays unset.
  if (auto last = defaults.stringValue(SorvaneRIPSetupModel::lastProfileFolderKey); last && pathExists(*last))
    request.startFolder = fs::path(*last);
  else if (const auto quadtone = QuadToneRIPDriver::curvesRootFolder(); pathExists(quadtone))
    request.startFolder = quadtone;
  else if (auto profiles = profilesFolderURL())
    request.startFolder = *profiles;
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginPanel(panels(), request, window(), [this, alive, chosen](platform::FilePanelResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token || !answer.confirmed) return;
    auto& defaults = platform::UserDefaults::standard();
    // A confirmed panel can still return no paths, and front() must not be called on an empty
    // vector. Otherwise the folder of the first file is stored: /curves/p800/matte.quad leaves
    // /curves/p800 for next time.
    if (answer.paths.empty())
      defaults.remove(SorvaneRIPSetupModel::lastProfileFolderKey);
    else
      defaults.setString(SorvaneRIPSetupModel::lastProfileFolderKey, answer.paths.front().parent_path().string());
    addProfileFiles(answer.paths, chosen);
  });
}

void SorvaneRIPInstallerUtilityViewController::addProfileFiles(const std::vector<fs::path>& files,
                                                               const SorvaneRIPQueue& queue) {
  // Panel and drop both arrive here. Files that fail the check are logged with their reason and
  // carried along, so the final summary can mention them next to the ones that were added.
  const auto addition = SorvaneRIPSetupModel::checkProfileFiles(files, queue);
  for (const auto& line : addition.skipped) appendLog(line);
  if (addition.accepted.empty()) {
    showMessage("Nothing to add", joinedText(addition.skipped, "\n"), platform::AlertStyle::warning);
    return;
  }
  const auto replaced = SorvaneRIPInstalledProfile::existingProfiles(addition.accepted, model_.profiles);
  // With nothing to replace, the installation starts without a question.
  if (replaced.empty()) return installProfiles(addition.accepted, queue, addition.skipped);
  const auto text = SorvaneRIPSetupModel::replaceConfirmation(replaced, queue.name);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Replace", "Cancel"};
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, addition, queue](platform::AlertResponse answer) {
    const auto token = alive.lock();
    // One answer covers the whole batch. With three accepted files of which one already exists,
    // Cancel adds none of them, not even the two new ones.
    if (token && *token && answer.buttonIndex == 0) installProfiles(addition.accepted, queue, addition.skipped);
  });
}

void SorvaneRIPInstallerUtilityViewController::installProfiles(const std::vector<fs::path>& files,
                                                               const SorvaneRIPQueue& queue,
                                                               const std::vector<std::string>& skipped) {
  // Checked here because both ways in, with and without the replace question, pass this point. A
  // value is the reason for the refusal and is shown as it stands; nothing has been logged or
  // started yet.
  if (const auto refusal = QueueTools::driverToolRefusal(queue.name)) {
    showMessage("No profiles were added to " + queue.name, *refusal, platform::AlertStyle::warning);
    return;
  }
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.string());
  // For reading only: the tool gets each path as an argument of its own.
  appendLog("sorvane-queue install-curves " + queue.name + " " + joinedText(paths, " "));
  const std::string name = queue.name;
  beginJob<SorvaneRIPQueueAdmin::InstallReport>(
      "Adding profiles to " + name + "…", [files, name] { return Installation::installCurves(files, name); },
      [this, name, count = files.size(), skipped](SorvaneRIPQueueAdmin::InstallReport report) {
        appendLog(report.output);
        reloadProfiles(true);
        const auto summary = SorvaneRIPSetupModel::installSummary(report, count, skipped, name);
        showMessage(summary.text.title, summary.text.message,
                    summary.complete ? platform::AlertStyle::informational : platform::AlertStyle::warning);
      });
}

void SorvaneRIPInstallerUtilityViewController::trashProfiles() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  // The name and the paths are copied before any move starts, since the completions come later,
  // when the model's lists may have been replaced.
  const std::string name = queue->name;
  std::vector<fs::path> files;
  for (const auto& profile : model_.selectedProfiles()) files.push_back(profile.file);
  // Without files no completion would ever run, so there is nothing to count down and nothing to
  // report.
  if (files.empty()) return;
  // Shared by the completions of all the moves and freed with the last of them. Only the first
  // error is kept, so the alert shows one reason even when several files fail.
  struct Progress {
    std::vector<fs::path> moved;
    std::string error;
    std::size_t pending = 0;
  };
  auto progress = std::make_shared<Progress>();
  // Set to the full number before the first move. Counting up inside the loop could let an early
  // completion reach zero while other files are still to be handed over.
  progress->pending = files.size();
  std::weak_ptr<bool> alive = alive_;
  for (const auto& file : files) {
    // Each completion comes back on the main queue; the last one reports.
    platform::Workspace::moveToTrash(file, [this, alive, progress, file, name](std::optional<fs::path> trashed,
                                                                               const std::string& error) {
      if (trashed)
        progress->moved.push_back(file);
      else if (progress->error.empty())
        progress->error = error;
      // With three files the counter goes 3, 2, 1, 0, and only the completion that reaches 0 goes
      // on to the report. It is changed on the main queue alone, so it needs no lock.
      if (--progress->pending > 0) return;
      const auto token = alive.lock();
      if (!token || !*token) return;
      const auto& moved = progress->moved;
      if (!moved.empty()) {
        std::vector<std::string> names;
        for (const auto& path : moved) names.push_back(path.filename().string());
        appendLog("Moved to the Trash: " + joinedText(names, ", "));
      }
      if (!progress->error.empty())
        showMessage(moved.empty() ? "Not moved to the Trash" : "Some profiles were not moved to the Trash",
                    progress->error +
                        "\n\nA profile another user of this computer added can be moved only by that user or an "
                        "administrator.",
                    platform::AlertStyle::warning);
      reloadProfiles(true);
      const auto note = SorvaneRIPSetupModel::trashNote(moved);
      // Without a note the driver check below is skipped as well.
      if (!note) return;
      model_.profilesNote = *note;
      showProfilesNote();
      // A job like any other: a removal or another driver call started
      // while it runs would meet it half done.
      beginJob<Outcome>("Checking " + name + "'s profiles…", [name] { return Installation::refreshPPD(name); },
                        [this](Outcome outcome) {
                          appendLog(outcome.output);
                          reloadProfiles(false);
                        });
    });
  }
}

void SorvaneRIPInstallerUtilityViewController::revealProfiles() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const auto selected = model_.selectedProfiles();
  // Selected files come first and are each shown in their place. Only without a selection does the
  // button open the folder, and if that does not exist yet, a job tries to have it made.
  if (!selected.empty()) {
    for (const auto& profile : selected) platform::Workspace::revealFile(profile.file);
    return;
  }
  const auto folder = queue->curvesFolderURL();
  if (folder && pathExists(*folder)) {
    platform::Workspace::openPath(*folder);
    return;
  }
  const std::string name = queue->name;
  beginJob<Outcome>("Making " + name + "'s profile folder…", [name] { return Installation::refreshPPD(name); },
                    [this, name, folder](Outcome outcome) {
                      appendLog(outcome.output);
                      // The folder on disk decides, not the outcome: if it has appeared, it is
                      // opened even when the tool reported a problem.
                      if (folder && pathExists(*folder))
                        platform::Workspace::openPath(*folder);
                      else
                        showMessage(name + " has no profile folder yet", "SorvaneRIP makes it within half a minute.",
                                    platform::AlertStyle::informational);
                    });
}

void SorvaneRIPInstallerUtilityViewController::refreshList() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const std::string name = queue->name;
  appendLog("sorvane-queue refresh-ppd " + name);
  beginJob<Outcome>("Checking " + name + "'s profiles…", [name] { return Installation::refreshPPD(name); },
                    [this, name](Outcome outcome) {
                      appendLog(outcome.output);
                      reloadProfiles(true);
                      // A note means the result can be told quietly below the table. Without one
                      // the outcome counts as a failure and gets an alert.
                      if (const auto note = SorvaneRIPSetupModel::refreshListNote(outcome, name)) {
                        model_.profilesNote = *note;
                        showProfilesNote();
                      } else {
                        showMessage(name + "'s list was not refreshed", failureText(outcome.output),
                                    platform::AlertStyle::warning);
                      }
                    });
}

void SorvaneRIPInstallerUtilityViewController::removeQueue() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const SorvaneRIPQueue chosen = *queue;
  // Asked before the confirmation, so nobody agrees to a removal that would then be refused.
  if (const auto refusal = QueueTools::driverToolRefusal(chosen.name)) {
    showMessage(quoted(chosen.name) + " was not removed", *refusal, platform::AlertStyle::warning);
    return;
  }
  const std::size_t count = model_.profiles.size();
  const auto text = SorvaneRIPSetupModel::removeConfirmation(chosen.name, count);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Remove", "Cancel"};
  // The check box appears only when the list holds profiles, since the choice is about keeping
  // those.
  if (count > 0) request.checkBoxTitle = "Also move its profile folder to the Trash";
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, chosen, count](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token || answer.buttonIndex != 0) return;
    // With 0 listed profiles no box was shown and the folder goes along with the printer. With 4
    // profiles it goes only if the box was ticked; otherwise it stays where it is.
    const bool moveFolder = count == 0 || answer.checkBoxOn;
    // With --keep-curves the tool is told to leave the curves alone. Moving the folder is left to
    // completeRemoval, which does so only after the printer itself has been removed.
    const std::vector<std::string> arguments{"remove", "--keep-curves", chosen.name};
    appendLog(SorvaneRIPSetupModel::commandLine(arguments));
    beginJob<Outcome>("Removing " + chosen.name + "…", [arguments] { return runToolCommand(arguments); },
                      [this, arguments, chosen, moveFolder](Outcome outcome) {
                        appendLog(outcome.output);
                        const std::string failureTitle = quoted(chosen.name) + " was not removed";
                        if (outcome.succeeded)
                          completeRemoval(true, moveFolder, chosen);
                        else if (!outcome.needsAdministrator)
                          showMessage(failureTitle, failureText(outcome.output), platform::AlertStyle::warning);
                        else
                          runAsAdministratorAfterConfirming(
                              arguments,
                              "SorvaneRIP needs an administrator to remove the printer " + quoted(chosen.name) + ".",
                              failureTitle, [this, chosen, moveFolder](bool succeeded) {
                                // The result is passed on unchanged: after a cancel or a failure
                                // completeRemoval returns at once and the folder is not touched.
                                completeRemoval(succeeded, moveFolder, chosen);
                              });
                      });
  });
}

void SorvaneRIPInstallerUtilityViewController::completeRemoval(bool succeeded, bool moveFolder,
                                                               const SorvaneRIPQueue& queue) {
  if (!succeeded) return;
  // The lists are brought up to date first, whether or not the folder moves. From here on the
  // printer is known only through the copy in queue, because the model's own entry may be gone.
  reloadQueues(std::nullopt);
  refreshConnections(false);
  // Only the queue's own folder goes, never the root above it.
  const auto folder = queue.curvesFolderURL();
  if (!moveFolder || !folder || !pathExists(*folder)) return;
  std::weak_ptr<bool> alive = alive_;
  platform::Workspace::moveToTrash(*folder, [this, alive, name = queue.name, folder = *folder](std::optional<fs::path> trashed,
                                                                                              const std::string& error) {
    const auto token = alive.lock();
    // A successful move needs no message. A failed one names the folder, because its printer can
    // no longer be picked in the window to find it.
    if (!token || !*token || trashed) return;
    showMessage(quoted(name) + " is removed; its folder is not in the Trash",
                error + "\n\nThe folder is " + folder.string() + ".", platform::AlertStyle::warning);
  });
}

// ---- the launcher

void SorvaneRIPPrinterSetupLauncher::registerScene() {
  // The scene name must match the one showPrinterSetup asks for, and registration has to happen
  // before the first call to it. The factory builds a new controller each time it is called.
  platform::SceneRegistry::shared().registerScene("SorvaneRIPPrinterSetupScene", "SorvaneRIPInstallerUtilityViewController",
                                                  [] { return std::make_unique<SorvaneRIPInstallerUtilityViewController>(); });
}

SorvaneRIPInstallerUtilityViewController* SorvaneRIPPrinterSetupLauncher::showPrinterSetup() {
  // Asked before show, because afterwards a window exists in either case.
  const bool firstShowing = platform::WindowLauncher::openWindowOf<SorvaneRIPInstallerUtilityViewController>() == nullptr;
  platform::WindowSpec spec;
  spec.scene = "SorvaneRIPPrinterSetupScene";
  spec.identifier = "SorvaneRIPInstallerUtilityViewController";
  spec.contentSize = QSize(780, 800);
  spec.title = "SorvaneRIP Printer Setup";
  // Closing only hides the window, so the controller and its state live on. This is why the timer
  // and the activation handler are tied to show and hide rather than to construction.
  spec.hidesOnClose = true;
  // Also read before show, so that a frame stored while the window opens cannot be mistaken for
  // one left from an earlier use.
  const bool saved = platform::FrameAutosave::hasSavedFrame("SorvaneRIPPrinterSetup");
  spec.frameAutosaveName = "SorvaneRIPPrinterSetup";
  auto* controller = platform::WindowLauncher::show<SorvaneRIPInstallerUtilityViewController>(spec);
  // Only a new window without a remembered position is centred. One that was merely hidden, or
  // that has a saved frame, stays where the user left it.
  if (controller && firstShowing && !saved) centerOnScreen(controller->window());
  return controller;
}

}  // namespace app
