/*
 * Shows the catalog's rows in a one-column table beside a detail panel and runs the file actions
 * on the selected entry. Table row i stands for catalog row i, and reloadSelecting renews both
 * together; selections are carried across a reload by file path, since row numbers may shift.
 * Actions pass through ProfileLibraryFiles or the platform calls, report failures as alerts and,
 * where the folder may have changed, reload the list. Panels and alerts answer through callbacks,
 * which hold the controller by QPointer and do nothing once it is gone.
 */
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryViewController.hpp"

#include "VelinorApp/ProfileLibrary/ProfileLibraryFiles.hpp"
#include "VelinorApp/ProfileLibrary/ui/CurvePreviewThumbView.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProofRampStripView.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/Workspace.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {
namespace {

// One link for all controllers, created empty on first use. Being static, it can be set before a
// library window exists.
ProfileLibraryViewController::PrintLayoutLink& printLayoutLink() {
  static ProfileLibraryViewController::PrintLayoutLink link;
  return link;
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(name);
  // Keeps Return from pressing a button the user did not choose when the view sits in a dialog.
  b->setAutoDefault(false);
  return b;
}

QLabel* label(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  // Lets the user select and copy names and notes with the mouse.
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

ProfileLibraryViewController::ProfileLibraryViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("ProfileLibraryViewController");
  setWindowTitle("Profile Library");

  tableView_ = new QTableWidget(this);
  tableView_->setObjectName("tableView");
  tableView_->setColumnCount(1);
  tableView_->horizontalHeader()->setVisible(false);
  tableView_->horizontalHeader()->setStretchLastSection(true);
  tableView_->verticalHeader()->setVisible(false);
  // Single selection of whole rows is what lets selectedEntry and selectionChanged take the front
  // of selectedRows() as the selection.
  tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Names are not edited in the cell; a rename has to move the file, which renameSelected does.
  tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableView_->setShowGrid(false);
  tableView_->setFixedWidth(280);

  nameLabel_ = label("nameLabel", this);
  QFont bold = nameLabel_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  nameLabel_->setFont(bold);
  kindLabel_ = label("kindLabel", this);
  detailLabel_ = label("detailLabel", this);
  notesLabel_ = label("notesLabel", this);
  QPalette secondary = notesLabel_->palette();
  secondary.setColor(QPalette::WindowText, platform::SemanticColors::secondaryLabel());
  notesLabel_->setPalette(secondary);
  detailLabel_->setPalette(secondary);

  rampStripView_ = new ProofRampStripView(this);
  rampStripView_->setObjectName("rampStripView");
  rampStripView_->setFixedHeight(22);
  curvePreviewView_ = new CurvePreviewThumbView(this);
  curvePreviewView_->setObjectName("curvePreviewView");
  curvePreviewView_->setMinimumHeight(150);
  useInLayoutButton_ = button("Use in Print Layout", "useInLayoutButton", this);

  auto* detail = new QVBoxLayout;
  detail->addWidget(nameLabel_);
  detail->addWidget(kindLabel_);
  detail->addWidget(detailLabel_);
  detail->addWidget(notesLabel_);
  detail->addSpacing(6);
  detail->addWidget(rampStripView_);
  detail->addWidget(curvePreviewView_, 1);
  auto* useRow = new QHBoxLayout;
  useRow->addStretch(1);
  useRow->addWidget(useInLayoutButton_);
  detail->addLayout(useRow);

  auto* top = new QHBoxLayout;
  top->addWidget(tableView_);
  top->addLayout(detail, 1);

  auto* actions = new QHBoxLayout;
  // Title, object name and handler of each action, in the order shown. The loop below makes the
  // buttons from this list, so a new action needs one more line here.
  const std::vector<std::tuple<QString, const char*, void (ProfileLibraryViewController::*)()>> buttons{
      {"Import\u2026", "importButton", &ProfileLibraryViewController::importProfiles},
      {"Export\u2026", "exportButton", &ProfileLibraryViewController::exportSelected},
      {"Duplicate", "duplicateButton", &ProfileLibraryViewController::duplicateSelected},
      {"Rename\u2026", "renameButton", &ProfileLibraryViewController::renameSelected},
      {"Move to Trash", "deleteButton", &ProfileLibraryViewController::deleteSelected},
      {"Show in File Manager", "revealButton", &ProfileLibraryViewController::revealSelected},
  };
  for (const auto& [title, name, action] : buttons) {
    auto* b = button(title, name, this);
    // The member pointer is copied into the lambda, which outlives the loop variable.
    connect(b, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
    actions->addWidget(b);
    // Import works on the folder and Show in File Manager opens the folder
    // without a selection; the others need one.
    if (action != &ProfileLibraryViewController::importProfiles && action != &ProfileLibraryViewController::revealSelected)
      fileActionButtons_.push_back(b);
  }
  actions->addStretch(1);
  auto* refresh = button("Refresh", "refreshButton", this);
  connect(refresh, &QPushButton::clicked, this, [this] { refreshLibrary(); });
  actions->addWidget(refresh);

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addLayout(actions);

  connect(useInLayoutButton_, &QPushButton::clicked, this, [this] { useSelectedInPrintLayout(); });
  connect(tableView_, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
  // Must come last: the reload fills the table and writes to the labels, both views and the
  // buttons, so they all have to exist by now.
  reloadLibrary();
}

ProfileLibraryViewController::~ProfileLibraryViewController() = default;

void ProfileLibraryViewController::setPresenters(platform::AlertPresenter* alerts,
                                                 platform::FilePanelPresenter* panels) {
  // Null for either one selects the platform's default presenter, as alerts() and panels() resolve
  // it on each use.
  alerts_ = alerts;
  panels_ = panels;
}

// Replaces the link for every controller at once; an empty one makes Use in Print Layout do
// nothing.
void ProfileLibraryViewController::setPrintLayoutLink(PrintLayoutLink link) { printLayoutLink() = std::move(link); }

platform::AlertPresenter& ProfileLibraryViewController::alerts() const {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

platform::FilePanelPresenter& ProfileLibraryViewController::panels() const {
  return panels_ ? *panels_ : platform::defaultFilePanelPresenter();
}

void ProfileLibraryViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Read afresh every time the window comes on screen.
  reloadLibrary();
}

void ProfileLibraryViewController::reloadLibrary() {
  // Taken before the catalog is read again, because the selected row number refers to the old
  // list.
  const auto selected = selectedEntry();
  reloadSelecting(selected ? std::optional(selected->url) : std::nullopt);
}

// Rebuilds the table from a fresh read of the folder and selects the given file if it is still
// listed. Rename calls this directly, since the file it wants selected has a new path; the other
// callers go through reloadLibrary.
void ProfileLibraryViewController::reloadSelecting(const std::optional<std::filesystem::path>& file) {
  catalog_.reload();
  const auto& rows = catalog_.rows();
  // Signals stay blocked while the table is rebuilt. Otherwise selectionChanged could run when the
  // table and the catalog's rows do not match yet; updateDetail is called once at the end instead.
  const QSignalBlocker blocker(tableView_);
  // The old number points into the previous list and could now name a heading or another file.
  lastSelectedRow_ = -1;
  tableView_->clearContents();
  tableView_->setRowCount(static_cast<int>(rows.size()));
  QFont groupFont = tableView_->font();
  groupFont.setBold(true);
  // Headings stand at 11/13 of the entries' size, so they stay smaller
  // than the entries whatever the desktop's font.
  groupFont.setPointSizeF(groupFont.pointSizeF() * 11.0 / 13.0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    auto* item = new QTableWidgetItem(qt(row.isGroup() ? row.title : row.entry->displayName()));
    item->setData(Qt::UserRole, row.isGroup() ? "GroupCell" : "ProfileCell");
    if (row.isGroup()) {
      // Headings cannot be selected.
      item->setFlags(Qt::ItemIsEnabled);
      item->setFont(groupFont);
      item->setForeground(platform::SemanticColors::secondaryLabel());
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setToolTip(qt(row.entry->url.string()));
    }
    // The table takes ownership of the item and deletes it when the next reload clears the
    // contents.
    tableView_->setItem(static_cast<int>(i), 0, item);
  }
  tableView_->resizeRowsToContents();
  // Without a file, or when it is no longer in the list, no row is selected here and
  // lastSelectedRow_ stays -1.
  if (const auto row = file ? catalog_.rowOf(*file) : std::nullopt) {
    tableView_->selectRow(static_cast<int>(*row));
    // Set by hand, because the blocked signal does not bring selectionChanged here to do it.
    lastSelectedRow_ = static_cast<int>(*row);
  }
  updateDetail();
}

void ProfileLibraryViewController::selectionChanged() {
  // Selection and current cell are read separately because they can differ: after a click on a
  // heading nothing is selected, yet the current index is the heading's row. With row 3 selected
  // and a click on heading 0, the test below finds no entry at 0 and selects row 3 again.
  const auto selected = tableView_->selectionModel()->selectedRows();
  const auto current = tableView_->currentIndex();
  // A click or a key onto a heading clears Qt's selection; the library
  // refuses it instead and keeps the entry that was selected.
  if (selected.isEmpty() && current.isValid() && lastSelectedRow_ >= 0 &&
      !catalog_.entryAt(current.row()).has_value()) {
    // Keeps selectRow from calling this method again. The panel still shows the entry, so it needs
    // no update.
    const QSignalBlocker blocker(tableView_);
    tableView_->selectRow(lastSelectedRow_);
    return;
  }
  // Reached for a newly selected entry and for a selection that was really cleared, which is
  // remembered as -1.
  lastSelectedRow_ = selected.isEmpty() ? -1 : selected.front().row();
  updateDetail();
}

// Returns a copy of the entry, so callers can go on using it after a reload has replaced the
// catalog's rows.
std::optional<ProfileLibraryViewController::Entry> ProfileLibraryViewController::selectedEntry() const {
  const auto selected = tableView_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return std::nullopt;
  return catalog_.entryAt(selected.front().row());
}

// Writes every part of the panel on each call, so nothing of the previous entry remains. No
// selection takes the same path, with the catalog's empty state as the detail.
void ProfileLibraryViewController::updateDetail() {
  const auto detail = catalog_.detail(selectedEntry());
  nameLabel_->setText(qt(detail.name));
  kindLabel_->setText(qt(detail.kind));
  detailLabel_->setText(qt(detail.summary));
  notesLabel_->setText(qt(detail.notes));
  rampStripView_->labs = detail.labs;
  rampStripView_->update();
  curvePreviewView_->correction = detail.correction;
  curvePreviewView_->quad = detail.quad;
  curvePreviewView_->quadInks = detail.quadInks;
  curvePreviewView_->update();
  useInLayoutButton_->setEnabled(detail.useInLayoutEnabled);
  for (auto* b : fileActionButtons_) b->setEnabled(detail.fileActionsEnabled);
}

void ProfileLibraryViewController::showFailureAlert(const std::string& title, const std::string& message) {
  showFailureAlerts({{title, message}});
}

// Shows the failures one after another: the first becomes the alert, and its callback calls this
// method with the rest. Three failures thus give three alerts in turn, and the call with an empty
// list ends the chain.
void ProfileLibraryViewController::showFailureAlerts(std::vector<std::pair<std::string, std::string>> failures) {
  if (failures.empty()) return;
  platform::AlertRequest request;
  request.style = platform::AlertStyle::warning;
  request.messageText = failures.front().first;
  request.informativeText = failures.front().second;
  request.buttons = {"OK"};
  // The first failure's texts are already copied into the request, so it can be dropped here and
  // what remains moves into the callback.
  failures.erase(failures.begin());
  QPointer<ProfileLibraryViewController> self(this);
  // The lambda is mutable because moving from the captured list changes it.
  platform::Sheets::beginAlert(alerts(), request, window(), [self, rest = std::move(failures)](auto) mutable {
    if (self) self->showFailureAlerts(std::move(rest));
  });
}

void ProfileLibraryViewController::importProfiles() {
  const auto folder = shared::SorvaneChromeProfileLibrary::profilesFolder();
  // Without a profiles folder there is nowhere to import to, so no panel opens.
  if (!folder) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Import profiles into the library";
  request.allowedTypes = {"sch", "vln", "vlnx", "vlnc", "sdn"};
  request.allowsMultipleSelection = true;
  QPointer<ProfileLibraryViewController> self(this);
  // The folder is captured by value, as the callback may run after this method has returned.
  platform::Sheets::beginPanel(panels(), request, window(), [self, folder = *folder](platform::FilePanelResponse response) {
    if (!self || !response.confirmed) return;
    std::vector<std::pair<std::string, std::string>> failures;
    for (const auto& chosen : response.paths) {
      // The file keeps its name, so importing one that is already in the folder replaces it. A
      // file chosen from the folder itself is left alone by copyReplacing.
      const auto destination = folder / chosen.filename();
      // Caught per file, so one that fails does not stop those after it.
      try {
        ProfileLibraryFiles::copyReplacing(chosen, destination);
        // Reached only if the copy did not throw, and notes the library's file, not the one it
        // came from.
        platform::RecentDocuments::shared().noteNewRecentDocument(destination);
      } catch (const std::exception& error) {
        failures.emplace_back("Import failed", chosen.filename().string() + ": " + error.what());
      }
    }
    // Reloaded before the alerts, so the files that did arrive are listed while failures are being
    // read.
    self->reloadLibrary();
    self->showFailureAlerts(std::move(failures));
  });
}

void ProfileLibraryViewController::exportSelected() {
  const auto entry = selectedEntry();
  if (!entry) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.suggestedName = entry->url.filename().string();
  QPointer<ProfileLibraryViewController> self(this);
  // The source path is fixed when the panel opens; selecting another entry meanwhile does not
  // change what is exported.
  platform::Sheets::beginPanel(panels(), request, window(), [self, source = entry->url](platform::FilePanelResponse response) {
    if (!self || !response.confirmed || response.paths.empty()) return;
    try {
      ProfileLibraryFiles::copyReplacing(source, response.paths.front());
    } catch (const std::exception& error) {
      self->showFailureAlert("Export failed", error.what());
    }
  });
}

void ProfileLibraryViewController::duplicateSelected() {
  const auto entry = selectedEntry();
  if (!entry) return;
  try {
    ProfileLibraryFiles::duplicate(entry->url);
  } catch (const std::exception& error) {
    showFailureAlert("Duplicate failed", error.what());
  }
  // Runs after a failure too. The original stays selected, because the reload looks for its path
  // and not the copy's.
  reloadLibrary();
}

void ProfileLibraryViewController::renameSelected() {
  const auto entry = selectedEntry();
  if (!entry) return;
  const std::string current = entry->displayName();
  platform::AlertRequest request;
  request.style = platform::AlertStyle::informational;
  request.messageText = "Rename \u201C" + current + "\u201D";
  // The order matters: the callback treats index 0 as Rename and any other answer as a cancel.
  request.buttons = {"Rename", "Cancel"};
  request.textFields = {platform::AlertTextField{"", current}};
  QPointer<ProfileLibraryViewController> self(this);
  platform::Sheets::beginAlert(alerts(), request, window(), [self, file = entry->url, current](platform::AlertResponse response) {
    if (!self || response.buttonIndex != 0) return;
    // A response without text fields counts as an empty name, for which renamedName gives none,
    // and nothing is moved.
    const auto name =
        ProfileLibraryFiles::renamedName(response.textFieldValues.empty() ? "" : response.textFieldValues.front(), current);
    if (!name) return;
    // Starts as the old path, so after a failed move the reload selects the file under the name it
    // still has.
    std::filesystem::path renamed = file;
    try {
      renamed = ProfileLibraryFiles::rename(file, *name);
    } catch (const std::exception& error) {
      self->showFailureAlert("Rename failed", error.what());
    }
    self->reloadSelecting(renamed);
  });
}

void ProfileLibraryViewController::deleteSelected() {
  const auto entry = selectedEntry();
  if (!entry) return;
  try {
    platform::moveToTrash(entry->url);
  } catch (const std::exception& error) {
    showFailureAlert("Delete failed", error.what());
  }
  // After a successful move the path is no longer found and the selection ends; after a failed one
  // the entry is still there and stays selected.
  reloadLibrary();
}

void ProfileLibraryViewController::revealSelected() {
  // With a selection the file itself is shown; without one the profiles folder opens, if there is
  // one.
  if (const auto entry = selectedEntry()) {
    platform::Workspace::revealFile(entry->url);
    return;
  }
  if (const auto folder = shared::SorvaneChromeProfileLibrary::profilesFolder()) platform::Workspace::openPath(*folder);
}

void ProfileLibraryViewController::useSelectedInPrintLayout() {
  const auto entry = selectedEntry();
  // Checked here as well as through the button's state, so a call made any other way cannot pass
  // on an entry without a chrome profile.
  if (!entry || !ProfileLibraryCatalog::canUseInLayout(*entry)) return;
  if (const auto& link = printLayoutLink()) link(entry->url);
}

}  // namespace app
