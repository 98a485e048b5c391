#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"
#include "VelinorApp/QuadToneRIP/JoinedText.hpp"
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

const std::vector<std::string> profileTypes{"sch", "quad", "sorvanecurves"};
const char* const columns[] = {"name", "kind", "modified", "status"};

// Blocks; run inside background work only.
Outcome runToolCommand(const std::vector<std::string>& arguments) {
  const auto tool = Installation::toolURL(Installation::queueToolName);
  if (!tool) return Installation::classifyRun(-1, Installation::toolsMissingText, Installation::isAdministrator());
  return Installation::classifyRun(Installation::run(*tool, arguments), Installation::isAdministrator());
}

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string quoted(const std::string& name) { return "“" + name + "”"; }

}  // namespace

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

SorvaneRIPInstallerUtilityViewController::~SorvaneRIPInstallerUtilityViewController() {
  *alive_ = false;
  if (activationObserver_) disconnect(activationObserver_);
}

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
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(20, 18, 20, 16);
  root->setSpacing(8);

  auto* title = new QLabel("SorvaneRIP Printer Setup");
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(17);
  title->setFont(titleFont);
  root->addWidget(title);
  auto* intro = wrappingLabel("intro", false);
  intro->setText("Add your Epson as a SorvaneRIP printer, then give it the profiles it prints with: .sch profiles from "
                 "Velinor, .quad curves from QuadToneRIP, or .sorvanecurves sets.");
  root->addWidget(intro);
  statusLabel_ = wrappingLabel("statusLabel");
  root->addWidget(statusLabel_);

  auto heading = [&](const char* text) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    root->addWidget(line);
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(13);
    label->setFont(font);
    root->addWidget(label);
  };

  heading("Add a Printer");
  auto* form = new QGridLayout;
  form->setContentsMargins(32, 0, 0, 0);
  form->setHorizontalSpacing(8);
  form->setVerticalSpacing(8);
  auto rowLabel = [](const char* text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  connectionPopup_ = new QComboBox;
  connectionPopup_->setObjectName("connectionPopup");
  connectionPopup_->setMinimumWidth(380);
  searchButton_ = new QPushButton("Search Again");
  searchButton_->setObjectName("searchButton");
  searchSpinner_ = new QLabel("…");
  searchSpinner_->setObjectName("searchSpinner");
  searchSpinner_->hide();
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(connectionPopup_, 1);
  printerRow->addWidget(searchButton_);
  printerRow->addWidget(searchSpinner_);
  form->addWidget(rowLabel("Printer:"), 0, 0);
  form->addLayout(printerRow, 0, 1);
  connectionNote_ = wrappingLabel("connectionNote");
  form->addWidget(connectionNote_, 1, 1);
  // The address row: its label and field show and hide together.
  addressRow_ = new QWidget;
  auto* addressLayout = new QHBoxLayout(addressRow_);
  addressLayout->setContentsMargins(0, 0, 0, 0);
  addressField_ = new QLineEdit;
  addressField_->setObjectName("addressField");
  addressField_->setPlaceholderText("IP address or host name, e.g. 192.168.1.40");
  addressLayout->addWidget(new QLabel("Address:"));
  addressLayout->addWidget(addressField_, 1);
  form->addWidget(addressRow_, 2, 1);
  addressRow_->hide();
  modelPopup_ = new QComboBox;
  modelPopup_->setObjectName("modelPopup");
  form->addWidget(rowLabel("Model:"), 3, 0);
  form->addWidget(modelPopup_, 3, 1);
  nameField_ = new QLineEdit;
  nameField_->setObjectName("nameField");
  nameField_->setPlaceholderText("SorvaneP800");
  form->addWidget(rowLabel("Name:"), 4, 0);
  form->addWidget(nameField_, 4, 1);
  nameHint_ = wrappingLabel("nameHint");
  form->addWidget(nameHint_, 5, 1);
  createButton_ = new QPushButton("Add Printer");
  createButton_->setObjectName("createButton");
  auto* createRow = new QHBoxLayout;
  createRow->setContentsMargins(0, 4, 0, 0);
  createRow->addWidget(createButton_);
  createRow->addStretch();
  form->addLayout(createRow, 6, 1);
  form->setColumnStretch(1, 1);
  root->addLayout(form);

  heading("Profiles");
  auto* queueRow = new QHBoxLayout;
  queuePopup_ = new QComboBox;
  queuePopup_->setObjectName("queuePopup");
  queuePopup_->setMinimumWidth(320);
  removeQueueButton_ = new QPushButton("Remove Printer…");
  removeQueueButton_->setObjectName("removeQueueButton");
  queueRow->addWidget(new QLabel("Printer:"));
  queueRow->addWidget(queuePopup_, 1);
  queueRow->addStretch();
  queueRow->addWidget(removeQueueButton_);
  root->addLayout(queueRow);
  queueInfo_ = wrappingLabel("queueInfo");
  root->addWidget(queueInfo_);

  tableView_ = new QTableWidget(0, 4);
  tableView_->setObjectName("profileTable");
  tableView_->setHorizontalHeaderLabels({"Profile", "Type", "Changed", "Status"});
  // Wider than the type, date and status need in the usual fonts here.
  tableView_->setColumnWidth(0, 220);
  tableView_->setColumnWidth(1, 175);
  tableView_->setColumnWidth(2, 160);
  tableView_->setColumnWidth(3, 150);
  tableView_->horizontalHeader()->setStretchLastSection(true);
  tableView_->setAlternatingRowColors(true);
  tableView_->setWordWrap(false);
  tableView_->setTextElideMode(Qt::ElideRight);
  tableView_->verticalHeader()->hide();
  tableView_->verticalHeader()->setDefaultSectionSize(20);
  tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableView_->setMinimumHeight(160);
  root->addWidget(tableView_, 1);

  auto* profileButtons = new QHBoxLayout;
  addProfilesButton_ = new QPushButton("Add Profiles…");
  addProfilesButton_->setObjectName("addProfilesButton");
  trashButton_ = new QPushButton("Move to Trash");
  trashButton_->setObjectName("trashButton");
  revealButton_ = new QPushButton("Show in File Manager");
  revealButton_->setObjectName("revealButton");
  refreshButton_ = new QPushButton("Refresh List");
  refreshButton_->setObjectName("refreshButton");
  refreshButton_->setToolTip("Checks every file in the folder now and rebuilds the printer's Profile list (SorvaneRIP "
                             "also does it by itself within half a minute).");
  profileButtons->addWidget(addProfilesButton_);
  profileButtons->addWidget(trashButton_);
  profileButtons->addStretch();
  profileButtons->addWidget(revealButton_);
  profileButtons->addWidget(refreshButton_);
  root->addLayout(profileButtons);
  profilesNote_ = wrappingLabel("profilesNote");
  root->addWidget(profilesNote_);

  auto* workRow = new QHBoxLayout;
  detailsButton_ = new QToolButton;
  detailsButton_->setObjectName("detailsButton");
  detailsButton_->setCheckable(true);
  detailsButton_->setArrowType(Qt::RightArrow);
  detailsButton_->setText("Details");
  detailsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  detailsButton_->setAutoRaise(true);
  workSpinner_ = new QLabel("…");
  workSpinner_->setObjectName("workSpinner");
  workSpinner_->hide();
  workLabel_ = wrappingLabel("workLabel");
  workLabel_->setWordWrap(false);
  workRow->addWidget(detailsButton_);
  workRow->addWidget(workSpinner_);
  workRow->addWidget(workLabel_, 1);
  root->addLayout(workRow);
  logView_ = new QPlainTextEdit;
  logView_->setObjectName("logView");
  logView_->setReadOnly(true);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(11);
  logView_->setFont(mono);
  logView_->setMinimumHeight(120);
  logView_->hide();
  root->addWidget(logView_);

  connect(searchButton_, &QPushButton::clicked, this, [this] { refreshConnections(true); });
  connect(connectionPopup_, &QComboBox::activated, this, [this] {
    model_.connectionTag = selectedTag(connectionPopup_);
    connectionDidChange(true);
  });
  connect(modelPopup_, &QComboBox::activated, this, [this] { modelChanged(); });
  connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.nameTyped(text.toStdString());
    updateConnectionNote();
    updateCreateState();
  });
  connect(addressField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.addressText = text.toStdString();
    updateConnectionNote();
    updateCreateState();
  });
  connect(createButton_, &QPushButton::clicked, this, [this] { createQueue(); });
  connect(queuePopup_, &QComboBox::activated, this, [this] {
    model_.queueTag = selectedTag(queuePopup_);
    model_.profilesNote = SorvaneRIPSetupModel::hintNote();
    showProfilesNote();
    reloadProfiles(true);
  });
  connect(addProfilesButton_, &QPushButton::clicked, this, [this] { addProfiles(); });
  connect(trashButton_, &QPushButton::clicked, this, [this] { trashProfiles(); });
  connect(revealButton_, &QPushButton::clicked, this, [this] { revealProfiles(); });
  connect(refreshButton_, &QPushButton::clicked, this, [this] { refreshList(); });
  connect(removeQueueButton_, &QPushButton::clicked, this, [this] { removeQueue(); });
  connect(detailsButton_, &QToolButton::toggled, this, [this] { toggleDetails(); });
  connect(tableView_, &QTableWidget::itemSelectionChanged, this, [this] {
    if (updatingControls_) return;
    std::set<int> rows;
    for (const QModelIndex& index : tableView_->selectionModel()->selectedRows()) rows.insert(index.row());
    model_.selectedRows.assign(rows.begin(), rows.end());
    updateProfileButtons();
    model_.profileSelectionChanged();
    showProfilesNote();
  });
  connect(tableView_, &QTableWidget::cellDoubleClicked, this, [this] { revealProfiles(); });

  // Drops go to the whole table, whatever row they are over.
  drops_ = new platform::DropOverlay(tableView_);
  drops_->operationFor = [this](const QMimeData& data) {
    if (!model_.selectedQueue() || model_.busy() || !SorvaneRIPSetupModel::isInstalled() ||
        !platform::FileDrag::anyAccepted(platform::FileDrag::files(&data), profileTypes))
      return Qt::IgnoreAction;
    return Qt::CopyAction;
  };
  drops_->handleDrop = [this](const QMimeData& data) {
    const auto* queue = model_.selectedQueue();
    if (!queue) return false;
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
  delete refreshTimer_;
  // Parented: it goes with the controller and never calls a dead one.
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(5000);
  connect(refreshTimer_, &QTimer::timeout, this, [this] { reloadProfiles(false); });
  refreshTimer_->start();
  if (!activationObserver_)
    activationObserver_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) return;
      updateInstallationStatus();
      reloadQueues(std::nullopt);
    });
}

void SorvaneRIPInstallerUtilityViewController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  delete refreshTimer_;
  refreshTimer_ = nullptr;
  if (activationObserver_) disconnect(activationObserver_);
  activationObserver_ = {};
}

// ---- status, printers, profiles

void SorvaneRIPInstallerUtilityViewController::updateInstallationStatus() {
  version_ = SorvaneRIPSetupModel::isInstalled() ? Installation::versionText() : std::nullopt;
  showNote(statusLabel_, SorvaneRIPSetupModel::statusLine(version_));
  updateCreateState();
  updateProfileButtons();
}

void SorvaneRIPInstallerUtilityViewController::reloadQueues(const std::optional<std::string>& selecting) {
  model_.reloadQueues(selecting);
  fillQueuePopup();
  reloadProfiles(true);
  updateCreateState();
}

void SorvaneRIPInstallerUtilityViewController::fillQueuePopup() {
  updatingControls_ = true;
  fillPopup(queuePopup_, model_.queueItems(), model_.queueTag);
  updatingControls_ = false;
}

void SorvaneRIPInstallerUtilityViewController::reloadProfiles(bool force) {
  if (!model_.reloadProfiles(force)) return;
  fillProfileTable();
  updateProfileButtons();
  updateQueueInfo();
}

void SorvaneRIPInstallerUtilityViewController::fillProfileTable() {
  updatingControls_ = true;
  tableView_->clearContents();
  tableView_->setRowCount(static_cast<int>(model_.profiles.size()));
  static const QLocale locale;
  for (int row = 0; row < tableView_->rowCount(); ++row) {
    const auto& profile = model_.profiles[static_cast<std::size_t>(row)];
    std::string changed;
    if (profile.modified) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(profile.modified->time_since_epoch()).count();
      changed = locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat).toStdString();
    }
    for (int column = 0; column < 4; ++column) {
      const auto cell = SorvaneRIPSetupModel::profileCell(profile, columns[column], changed);
      auto* item = new QTableWidgetItem(qs(cell.text));
      item->setForeground(cell.primary ? platform::SemanticColors::label() : toneColor(cell.tone));
      if (!cell.toolTip.empty()) item->setToolTip(qs(cell.toolTip));
      tableView_->setItem(row, column, item);
    }
  }
  tableView_->clearSelection();
  for (const int row : model_.selectedRows) tableView_->selectRow(row);
  updatingControls_ = false;
}

void SorvaneRIPInstallerUtilityViewController::updateQueueInfo() {
  showNote(queueInfo_, model_.queueInfo());
  queueInfo_->setToolTip(qs(model_.queueInfoToolTip()));
}

void SorvaneRIPInstallerUtilityViewController::updateProfileButtons() {
  const auto buttons = model_.profileButtons();
  addProfilesButton_->setEnabled(buttons.add);
  trashButton_->setEnabled(buttons.trash);
  revealButton_->setEnabled(buttons.reveal);
  refreshButton_->setEnabled(buttons.refresh);
  removeQueueButton_->setEnabled(buttons.remove);
  queuePopup_->setEnabled(buttons.queuePopup);
}

void SorvaneRIPInstallerUtilityViewController::showProfilesNote() { showNote(profilesNote_, model_.profilesNote); }

void SorvaneRIPInstallerUtilityViewController::appendLog(const std::string& text) {
  if (!model_.appendLog(text)) return;
  logView_->setPlainText(qs(model_.log));
  logView_->verticalScrollBar()->setValue(logView_->verticalScrollBar()->maximum());
}

void SorvaneRIPInstallerUtilityViewController::toggleDetails() {
  logView_->setVisible(detailsButton_->isChecked());
  detailsButton_->setArrowType(detailsButton_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
}

// ---- adding a printer

void SorvaneRIPInstallerUtilityViewController::fillModelPopup() {
  fillPopup(modelPopup_, model_.modelItems(), model_.modelTag);
}

void SorvaneRIPInstallerUtilityViewController::fillConnectionPopup() {
  fillPopup(connectionPopup_, model_.connectionItems(), model_.connectionTag);
}

void SorvaneRIPInstallerUtilityViewController::refreshConnections(bool search) {
  const auto generation = model_.beginConnectionRefresh(search);
  if (search) {
    searchSpinner_->show();
    searchButton_->setEnabled(false);
    fillConnectionPopup();
    updateConnectionNote();
  }
  ++refreshesInFlight_;
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([this, alive, generation, search, lastFound = model_.lastFound, models = model_.models] {
        auto result = SorvaneRIPSetupModel::runConnectionRefresh(generation, search, lastFound, models);
        platform::mainQueue().async([this, alive, result = std::move(result)] {
          const auto token = alive.lock();
          if (!token || !*token) return;
          --refreshesInFlight_;
          const std::size_t logged = model_.log.size();
          const auto taken = model_.connectionRefreshFinished(result);
          if (model_.log.size() != logged) logView_->setPlainText(qs(model_.log));
          if (!model_.searching) {
            searchSpinner_->hide();
            searchButton_->setEnabled(true);
          }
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

void SorvaneRIPInstallerUtilityViewController::connectionDidChange(bool byUser) {
  addressRow_->setVisible(model_.connectionTag == SorvaneRIPSetupModel::networkAddressTag);
  const int before = model_.modelTag;
  model_.connectionChanged();
  if (model_.modelTag != before) fillModelPopup();
  if (nameField_->text().toStdString() != model_.nameText) nameField_->setText(qs(model_.nameText));
  if (byUser && model_.connectionTag == SorvaneRIPSetupModel::networkAddressTag) addressField_->setFocus();
  updateConnectionNote();
  updateCreateState();
}

void SorvaneRIPInstallerUtilityViewController::modelChanged() {
  model_.modelTag = selectedTag(modelPopup_);
  model_.modelChanged();
  if (nameField_->text().toStdString() != model_.nameText) nameField_->setText(qs(model_.nameText));
  updateCreateState();
}

void SorvaneRIPInstallerUtilityViewController::updateConnectionNote() {
  showNote(connectionNote_, model_.connectionNote());
}

void SorvaneRIPInstallerUtilityViewController::updateCreateState() {
  const auto form = model_.createForm();
  showNote(nameHint_, form.nameHint);
  createButton_->setText(qs(form.buttonTitle));
  createButton_->setEnabled(form.buttonEnabled);
}

void SorvaneRIPInstallerUtilityViewController::createQueue() {
  const auto run = model_.createRun();
  if (!run) return;
  appendLog(SorvaneRIPSetupModel::commandLine(run->arguments));
  const auto arguments = run->arguments;
  beginJob<Outcome>((run->update ? "Updating " : "Adding ") + run->name + "…",
                    [arguments] { return runToolCommand(arguments); },
                    [this, run = *run](Outcome outcome) {
                      appendLog(outcome.output);
                      const std::string failureTitle =
                          quoted(run.name) + (run.update ? " was not updated" : " was not added");
                      if (outcome.succeeded)
                        createFinished(run);
                      else if (!outcome.needsAdministrator)
                        showMessage(failureTitle, failureText(outcome.output), platform::AlertStyle::warning);
                      else
                        runAsAdministratorAfterConfirming(
                            run.arguments, "SorvaneRIP needs an administrator to add the printer " + quoted(run.name) + ".",
                            failureTitle, [this, run](bool succeeded) {
                              if (succeeded) createFinished(run);
                            });
                    });
}

void SorvaneRIPInstallerUtilityViewController::createFinished(const SorvaneRIPSetupModel::CreateRun& run) {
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
  model_.jobStarted();
  workLabel_->setText(qs(text));
  workSpinner_->show();
  updateCreateState();
  updateProfileButtons();
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([this, alive, work, completion] {
    Result result = work();
    platform::mainQueue().async([this, alive, completion, result = std::move(result)] {
      const auto token = alive.lock();
      if (!token || !*token) return;
      model_.jobEnded();
      if (!model_.busy()) {
        workLabel_->clear();
        workSpinner_->hide();
      }
      updateCreateState();
      updateProfileButtons();
      completion(result);
    });
  });
}

void SorvaneRIPInstallerUtilityViewController::runAsAdministratorAfterConfirming(
    const std::vector<std::string>& arguments, const std::string& prompt, const std::string& failureTitle,
    std::function<void(bool)> completion) {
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
        if (answer.buttonIndex != 0) return completion(false);
        appendLog("As administrator: " + SorvaneRIPSetupModel::commandLine(arguments));
        // A job like any other, so the window stays busy until it ends.
        using AdminResult = std::optional<std::pair<bool, std::string>>;
        beginJob<AdminResult>(
            "Waiting for an administrator…", [arguments, prompt] { return Installation::runAsAdministrator(arguments, prompt); },
            [this, failureTitle, completion](AdminResult result) {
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

std::string SorvaneRIPInstallerUtilityViewController::failureText(const std::string& output) const {
  return Installation::replacingDriverIDs(SorvaneRIPSetupModel::failureMessage(output, 6));
}

// ---- profiles

void SorvaneRIPInstallerUtilityViewController::addProfiles() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const SorvaneRIPQueue chosen = *queue;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.allowsMultipleSelection = true;
  request.allowedTypes = profileTypes;
  request.prompt = "Add";
  request.message = "Choose .sch, .quad or .sorvanecurves files to add to " + chosen.name + ".";
  auto& defaults = platform::UserDefaults::standard();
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
    if (answer.paths.empty())
      defaults.remove(SorvaneRIPSetupModel::lastProfileFolderKey);
    else
      defaults.setString(SorvaneRIPSetupModel::lastProfileFolderKey, answer.paths.front().parent_path().string());
    addProfileFiles(answer.paths, chosen);
  });
}

void SorvaneRIPInstallerUtilityViewController::addProfileFiles(const std::vector<fs::path>& files,
                                                               const SorvaneRIPQueue& queue) {
  const auto addition = SorvaneRIPSetupModel::checkProfileFiles(files, queue);
  for (const auto& line : addition.skipped) appendLog(line);
  if (addition.accepted.empty()) {
    showMessage("Nothing to add", joinedText(addition.skipped, "\n"), platform::AlertStyle::warning);
    return;
  }
  const auto replaced = SorvaneRIPInstalledProfile::existingProfiles(addition.accepted, model_.profiles);
  if (replaced.empty()) return installProfiles(addition.accepted, queue, addition.skipped);
  const auto text = SorvaneRIPSetupModel::replaceConfirmation(replaced, queue.name);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Replace", "Cancel"};
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, addition, queue](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (token && *token && answer.buttonIndex == 0) installProfiles(addition.accepted, queue, addition.skipped);
  });
}

void SorvaneRIPInstallerUtilityViewController::installProfiles(const std::vector<fs::path>& files,
                                                               const SorvaneRIPQueue& queue,
                                                               const std::vector<std::string>& skipped) {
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
  const std::string name = queue->name;
  std::vector<fs::path> files;
  for (const auto& profile : model_.selectedProfiles()) files.push_back(profile.file);
  if (files.empty()) return;
  struct Progress {
    std::vector<fs::path> moved;
    std::string error;
    std::size_t pending = 0;
  };
  auto progress = std::make_shared<Progress>();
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
      if (!note) return;
      model_.profilesNote = *note;
      showProfilesNote();
      std::weak_ptr<bool> stillAlive = alive_;
      platform::DispatchQueue::global(platform::QoS::utility).async([this, stillAlive, name] {
        const auto outcome = Installation::refreshPPD(name);
        platform::mainQueue().async([this, stillAlive, outcome] {
          const auto again = stillAlive.lock();
          if (!again || !*again) return;
          appendLog(outcome.output);
          reloadProfiles(false);
        });
      });
    });
  }
}

void SorvaneRIPInstallerUtilityViewController::revealProfiles() {
  const auto* queue = model_.selectedQueue();
  if (!queue) return;
  const auto selected = model_.selectedProfiles();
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
  const std::size_t count = model_.profiles.size();
  const auto text = SorvaneRIPSetupModel::removeConfirmation(chosen.name, count);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  request.buttons = {"Remove", "Cancel"};
  if (count > 0) request.checkBoxTitle = "Also move its profile folder to the Trash";
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, chosen, count](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token || answer.buttonIndex != 0) return;
    const bool moveFolder = count == 0 || answer.checkBoxOn;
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
                                completeRemoval(succeeded, moveFolder, chosen);
                              });
                      });
  });
}

void SorvaneRIPInstallerUtilityViewController::completeRemoval(bool succeeded, bool moveFolder,
                                                               const SorvaneRIPQueue& queue) {
  if (!succeeded) return;
  reloadQueues(std::nullopt);
  refreshConnections(false);
  // Only the queue's own folder goes, never the root above it.
  const auto folder = queue.curvesFolderURL();
  if (!moveFolder || !folder || !pathExists(*folder)) return;
  std::weak_ptr<bool> alive = alive_;
  platform::Workspace::moveToTrash(*folder, [this, alive, name = queue.name, folder = *folder](std::optional<fs::path> trashed,
                                                                                              const std::string& error) {
    const auto token = alive.lock();
    if (!token || !*token || trashed) return;
    showMessage(quoted(name) + " is removed; its folder is not in the Trash",
                error + "\n\nThe folder is " + folder.string() + ".", platform::AlertStyle::warning);
  });
}

// ---- the launcher

void SorvaneRIPPrinterSetupLauncher::registerScene() {
  platform::SceneRegistry::shared().registerScene("SorvaneRIPPrinterSetupScene", "SorvaneRIPInstallerUtilityViewController",
                                                  [] { return std::make_unique<SorvaneRIPInstallerUtilityViewController>(); });
}

SorvaneRIPInstallerUtilityViewController* SorvaneRIPPrinterSetupLauncher::showPrinterSetup() {
  const bool firstShowing = platform::WindowLauncher::openWindowOf<SorvaneRIPInstallerUtilityViewController>() == nullptr;
  platform::WindowSpec spec;
  spec.scene = "SorvaneRIPPrinterSetupScene";
  spec.identifier = "SorvaneRIPInstallerUtilityViewController";
  spec.contentSize = QSize(780, 800);
  spec.title = "SorvaneRIP Printer Setup";
  spec.hidesOnClose = true;
  const bool saved = platform::FrameAutosave::hasSavedFrame("SorvaneRIPPrinterSetup");
  spec.frameAutosaveName = "SorvaneRIPPrinterSetup";
  auto* controller = platform::WindowLauncher::show<SorvaneRIPInstallerUtilityViewController>(spec);
  if (controller && firstShowing && !saved) centerOnScreen(controller->window());
  return controller;
}

}  // namespace app
