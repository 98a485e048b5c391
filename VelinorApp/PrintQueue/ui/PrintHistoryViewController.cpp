/*
 * Shows the print history as a searchable job list with a detail form and an image table, and lets
 * the user edit, label, reopen, delete and export jobs. The model holds the list, the selection
 * and the detail; the widgets are a picture of it, redrawn whole by showModel. User actions go to
 * the model first and are followed by showModel where they change what is shown. Reloading draws a
 * first screen at once and swaps in the full list from a background queue later. What lies outside
 * the window is reached through one shared environment that can be replaced.
 */
#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"

#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintJobReopening.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryEnvironment.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/Workspace.hpp"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// More than a tall window shows.
constexpr std::size_t firstScreenRows = 100;

// These two convert through UTF-8, so names with accents or other scripts survive the trip between
// the widgets and the model.
QString qt(const std::string& text) { return QString::fromStdString(text); }
std::string std_(const QString& text) { return text.toStdString(); }

// Built on first use and shared by the windows of this class. The constructor copies the database
// source, the batch flag and the links into its model, whereas export, import and reveal are
// looked up here at the moment of use. A replacement therefore reaches open windows for those
// three actions but not for their models.
PrintHistoryEnvironment& environment() {
  static PrintHistoryEnvironment shared = PrintHistoryEnvironment::application();
  return shared;
}

// Jobs-table columns by key, in order; the images table's likewise.
const std::vector<std::pair<std::string, QString>> jobColumns = {
    {"thumbnail", ""},      {"favorite", "\xE2\x98\x85"}, {"date", "Date"},   {"job", "Job"},
    {"client", "Client"},   {"email", "Email"},           {"paper", "Paper"}, {"images", "Images"},
    {"status", "Status"}};
// The keys choose how a cell is filled in showModel and are passed on to the model's text
// functions, so a renamed key must be changed there too. The order here is the column order, on
// which the fixed widths set by index in the constructor depend.
const std::vector<std::pair<std::string, QString>> imageColumns = {
    {"thumb", ""}, {"name", "Name"}, {"info", "Size"}, {"hash", "Hash"}, {"path", "Path"}};

// A label without a colour gives an invalid QColor, so callers check for a colour first or pass
// labels from the numbered range.
QColor labelColor(std::int64_t label) {
  const auto color = ColorLabelStore::color(label);
  return color ? QColor::fromRgbF(static_cast<float>(color->red), static_cast<float>(color->green),
                                  static_cast<float>(color->blue))
               : QColor();
}

// A round dot for the colour menu. The circle is 10 wide in a 12 pixel square, leaving a pixel on
// each side so that the smoothed edge is not cut off.
QIcon swatch(std::int64_t label) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(labelColor(label));
  painter.drawEllipse(QRectF(1, 1, 10, 10));
  return QIcon(pixmap);
}

// Decodes stored image bytes and fits them into a square of the given size without distortion: a
// 400 by 300 picture at size 36 becomes 36 by 27. Missing or undecodable bytes give a null pixmap,
// which leaves the cell or label blank instead of failing the redraw.
QPixmap thumbnail(const std::optional<std::vector<std::uint8_t>>& bytes, int size) {
  if (!bytes) return {};
  QImage image;
  if (!image.loadFromData(bytes->data(), static_cast<int>(bytes->size()))) return {};
  return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The parent owns the returned widget, as with the two helpers below, so the raw pointers kept by
// the controller need no deleting.
QLineEdit* field(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// Wrapping lets long technical text grow downwards instead of widening the window, and mouse
// selection lets the user copy from it.
QLabel* label(const char* name, QWidget* parent) {
  auto* text = new QLabel(parent);
  text->setObjectName(name);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return text;
}

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

PrintHistoryEnvironment PrintHistoryEnvironment::application() {
  PrintHistoryEnvironment application;
  // A function rather than a handle, so the store is asked for its database when the source is
  // called, not when the environment is built.
  application.database = [] { return SorvaneStore::shared().database(); };
  // A plain value, unlike the functions around it: it is fixed when this runs, and a later change
  // of the feature does not reach it.
  application.batchQueue = PrintHistoryWindowLauncher::features().batchQueue;
  application.exportHistory = [](QWidget* window) { PrintHistoryWindowLauncher::exportHistory(window); };
  application.importHistory = [](QWidget* window) { PrintHistoryWindowLauncher::importHistory(window); };
  application.revealFile = [](const std::filesystem::path& file) { platform::Workspace::revealFile(file); };
  application.links.showQueue = [] { PrintQueueWindowLauncher::showQueue(); };
  application.links.reopen = [](const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
    PrintJobReopening::reopen(job, images);
  };
  return application;
}

// Null puts the application's own environment back. The replacement is copied, so the caller's
// object may go away afterwards.
void PrintHistoryViewController::setEnvironment(const PrintHistoryEnvironment* replacement) {
  environment() = replacement ? *replacement : PrintHistoryEnvironment::application();
}

// Creates the model first, since the queue button's visibility and the closing reload depend on
// it. The signals are connected before that reload, which fills a table whose own signals
// showModel blocks.
PrintHistoryViewController::PrintHistoryViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("PrintHistoryViewController");
  setWindowTitle("Print History");
  const auto& env = environment();
  auto links = env.links;
  model_ = std::make_unique<PrintHistoryModel>(env.database, env.batchQueue, links);

  searchField_ = field("searchField", this);
  searchField_->setPlaceholderText("Search");
  searchField_->setClearButtonEnabled(true);

  jobsTableView_ = new QTableWidget(this);
  jobsTableView_->setObjectName("jobsTableView");
  jobsTableView_->setColumnCount(static_cast<int>(jobColumns.size()));
  QStringList headers;
  for (const auto& [key, title] : jobColumns) headers << title;
  jobsTableView_->setHorizontalHeaderLabels(headers);
  jobsTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  jobsTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  jobsTableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  jobsTableView_->verticalHeader()->hide();
  // Rows of 40 leave a little room around the 36 pixel thumbnails; the first column's width of 44
  // does the same sideways.
  jobsTableView_->verticalHeader()->setDefaultSectionSize(40);
  jobsTableView_->setIconSize(QSize(36, 36));
  jobsTableView_->horizontalHeader()->setStretchLastSection(true);
  jobsTableView_->setColumnWidth(0, 44);
  jobsTableView_->setColumnWidth(1, 36);
  jobsTableView_->setColumnWidth(2, 120);
  jobsTableView_->setColumnWidth(3, 150);
  jobsTableView_->setContextMenuPolicy(Qt::CustomContextMenu);

  jobNameField_ = field("jobNameField", this);
  jobDateLabel_ = label("jobDateLabel", this);
  notesField_ = field("notesField", this);
  clientField_ = field("clientField", this);
  firstNameField_ = field("firstNameField", this);
  lastNameField_ = field("lastNameField", this);
  businessField_ = field("businessField", this);
  emailField_ = field("emailField", this);
  phoneField_ = field("phoneField", this);
  addressField_ = field("addressField", this);
  technicalLabel_ = label("technicalLabel", this);
  imagesLabel_ = label("imagesLabel", this);
  sheetThumbnailView_ = new QLabel(this);
  sheetThumbnailView_->setObjectName("sheetThumbnailView");
  sheetThumbnailView_->setFixedSize(120, 120);
  sheetThumbnailView_->setAlignment(Qt::AlignCenter);

  imagesTableView_ = new QTableWidget(this);
  imagesTableView_->setObjectName("imagesTableView");
  imagesTableView_->setColumnCount(static_cast<int>(imageColumns.size()));
  headers.clear();
  for (const auto& [key, title] : imageColumns) headers << title;
  imagesTableView_->setHorizontalHeaderLabels(headers);
  imagesTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  imagesTableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  imagesTableView_->verticalHeader()->hide();
  imagesTableView_->setIconSize(QSize(28, 28));
  imagesTableView_->horizontalHeader()->setStretchLastSection(true);
  imagesTableView_->setColumnWidth(0, 36);
  imagesTableView_->setContextMenuPolicy(Qt::CustomContextMenu);

  reopenButton_ = button("Reopen", "reopenButton", this);
  deleteButton_ = button("Delete\xE2\x80\xA6", "deleteButton", this);
  addToQueueButton_ = button("Add to Queue", "addToQueueButton", this);
  exportButton_ = button("Export\xE2\x80\xA6", "exportButton", this);
  importButton_ = button("Import\xE2\x80\xA6", "importButton", this);
  addToQueueButton_->setVisible(model_->batchQueue());

  auto* form = new QFormLayout;
  form->addRow("Job", jobNameField_);
  form->addRow("Date", jobDateLabel_);
  form->addRow("Notes", notesField_);
  form->addRow("Client", clientField_);
  form->addRow("First name", firstNameField_);
  form->addRow("Last name", lastNameField_);
  form->addRow("Business", businessField_);
  form->addRow("Email", emailField_);
  form->addRow("Phone", phoneField_);
  form->addRow("Address", addressField_);

  auto* thumbRow = new QHBoxLayout;
  thumbRow->addWidget(sheetThumbnailView_, 0, Qt::AlignTop);
  thumbRow->addWidget(technicalLabel_, 1);

  auto* detail = new QWidget(this);
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  detailLayout->addLayout(form);
  detailLayout->addLayout(thumbRow);
  detailLayout->addWidget(imagesLabel_);
  detailLayout->addWidget(imagesTableView_, 1);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(jobsTableView_);
  splitter->addWidget(detail);
  // Added width is shared 3 to 2, so of 100 more pixels the job list takes 60 and the detail 40.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);

  auto* actions = new QHBoxLayout;
  actions->addWidget(reopenButton_);
  actions->addWidget(addToQueueButton_);
  actions->addWidget(deleteButton_);
  actions->addStretch(1);
  actions->addWidget(exportButton_);
  actions->addWidget(importButton_);

  auto* root = new QVBoxLayout(this);
  root->addWidget(searchField_);
  root->addWidget(splitter, 1);
  root->addLayout(actions);

  // Runs at each change of the text. The selection is not kept, because the selected job may not
  // be among the new matches.
  connect(searchField_, &QLineEdit::textChanged, this, [this] { reload(false); });
  connect(jobsTableView_, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
  for (auto* edit : {jobNameField_, notesField_, clientField_, firstNameField_, lastNameField_, businessField_,
                     emailField_, phoneField_, addressField_})
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
      // editingFinished also comes when a field merely loses focus, so without this test tabbing
      // through the form would write the job again and again.
      if (edit->isModified()) {
        // Cleared before saving, so that Return followed by a loss of focus, which raises the
        // signal twice, saves once.
        edit->setModified(false);
        humanFieldChanged();
      }
    });
  connect(reopenButton_, &QPushButton::clicked, this, [this] { model_->reopenSelected(); });
  connect(addToQueueButton_, &QPushButton::clicked, this, [this] { model_->addSelectedToQueue(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteJob(); });
  // The window is passed along so that the export can attach its dialogs to it. An environment
  // without the function makes the button do nothing, and the same holds for import below.
  connect(exportButton_, &QPushButton::clicked, this, [this] {
    if (environment().exportHistory) environment().exportHistory(window());
  });
  connect(importButton_, &QPushButton::clicked, this, [this] {
    if (environment().importHistory) environment().importHistory(window());
  });
  connect(jobsTableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // rowAt gives -1 below the last row. That becomes none, and the model then decides which job
    // the menu is for.
    const int row = jobsTableView_->rowAt(at.y());
    auto menu = makeJobsMenu(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
    // An empty menu means there was no job to act on, so nothing pops up.
    if (!menu->isEmpty()) menu->exec(jobsTableView_->viewport()->mapToGlobal(at));
  });
  connect(imagesTableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int row = imagesTableView_->rowAt(at.y());
    QMenu menu;
    auto* reveal = menu.addAction("Show in File Manager");
    // exec returns null when the menu is dismissed, which never equals the action.
    if (menu.exec(imagesTableView_->viewport()->mapToGlobal(at)) == reveal)
      revealImage(row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt);
  });
  reload(false);
}

PrintHistoryViewController::~PrintHistoryViewController() = default;

// The presenter is borrowed and must outlive its use here; null goes back to the platform's
// default.
void PrintHistoryViewController::setPresenters(platform::AlertPresenter* alerts) { alerts_ = alerts; }

platform::AlertPresenter& PrintHistoryViewController::alerts() const {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

bool PrintHistoryViewController::event(QEvent* event) {
  // Coming back to the window shows what other windows changed meanwhile.
  // Qt tells the window's contents of its activation by WindowActivate;
  // ActivationChange goes to the window alone.
  if (event->type() == QEvent::WindowActivate) reload(true);
  // The activation is merely observed, so the base class still gets the event.
  return QWidget::event(event);
}

// Reads the list in two steps. The first screen is fetched and drawn before this returns; the rest
// is read on a background queue and drawn on the main queue if it is still wanted. Calls may
// overlap while the user types, so a late list must prove itself current before it replaces what
// is shown.
void PrintHistoryViewController::reload(bool keepingSelection) {
  const auto text = std_(searchField_->text());
  // An empty field becomes none, meaning no search, rather than a search for empty text.
  model_->setSearchText(text.empty() ? std::nullopt : std::optional<std::string>(text));
  // The rows a window shows at first come at once; the whole list, which a
  // long history takes a while to read, follows from the background.
  auto wholeList = model_->reloadFirstScreen(keepingSelection, firstScreenRows);
  showModel();
  // Without a loader from the model there is nothing to read in the background, and the first
  // drawing stands.
  if (!wholeList) return;
  // Taken after the first screen is loaded, so it names this very load. It travels with the list
  // and lets the model refuse one that a newer reload has overtaken.
  const std::uint64_t generation = model_->listGeneration();
  // The window may close while the list is being read. The weak pointer tells the main queue block
  // whether the object behind its raw pointer still exists.
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([this, alive, generation, wholeList] {
    auto list = wholeList();
    // A list marked as skipped is dropped here, without troubling the main queue.
    if (list.skipped) return;
    // Mutable, since the captured list would otherwise be const and the move below would copy the
    // whole history.
    platform::mainQueue().async([this, alive, generation, list = std::move(list)]() mutable {
      // Must stay the first statement: nothing of this object may be touched until it is known to
      // be alive. The background block carries the same raw pointer but does not use it.
      if (!alive.lock()) return;
      // Redraws when the model accepts the list; a refused one leaves the widgets as they are.
      if (model_->showWholeList(generation, std::move(list))) showModel();
    });
  });
}

// Tells the model which row the user chose, or none when the selection was cleared, and redraws so
// that the form and the image table follow.
void PrintHistoryViewController::selectionChanged() {
  // Selection changes made by showModel itself must not come back here, or drawing would select
  // and draw again without end.
  if (showing_) return;
  const auto rows = jobsTableView_->selectionModel()->selectedRows();
  model_->select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(rows.front().row())));
  showModel();
}

// Redraws the widgets from the model: the job rows, the selected row, the form, then the images.
// It reads the model without changing it, so it can be called after any action. Edits not yet
// handed to the model are overwritten, which is why humanFieldChanged passes the fields on before
// calling it.
void PrintHistoryViewController::showModel() {
  showing_ = true;
  const auto& jobs = model_->jobs();
  {
    // Limited to this inner block, so that filling the table and restoring its selection stay
    // silent while the user's later clicks are heard again.
    const QSignalBlocker blocker(jobsTableView_);
    // This drops the table's selection along with its items; the selection is put back from the
    // model once the rows are filled.
    jobsTableView_->clearContents();
    jobsTableView_->setRowCount(static_cast<int>(jobs.size()));
    for (std::size_t row = 0; row < jobs.size(); ++row) {
      const auto& job = jobs[row];
      for (std::size_t column = 0; column < jobColumns.size(); ++column) {
        const auto& key = jobColumns[column].first;
        // The table takes ownership of the items and of the cell widgets. The favorite column gets
        // an empty item beneath its label, so that the row has an item in each column.
        auto* item = new QTableWidgetItem;
        if (key == "thumbnail") {
          item->setIcon(QIcon(thumbnail(job.sheetThumbnail, 36)));
        } else if (key == "favorite") {
          // The star in yellow, then the label's dot in its colour.
          QString text;
          // A favorite with a coloured label reads star, space, dot. Without the star the space is
          // left out too, which keeps a lone dot centred.
          if (job.isFavorite) text += "<span style='color:#f5c400'>\xE2\x98\x85</span>";
          if (ColorLabelStore::color(job.colorLabel))
            text += QString(job.isFavorite ? " " : "") + "<span style='color:" + labelColor(job.colorLabel).name() +
                    "'>\xE2\x97\x8F</span>";
          auto* cell = new QLabel(text);
          cell->setObjectName("historyFavoriteCell");
          cell->setAlignment(Qt::AlignCenter);
          if (const auto tip = model_->labelTooltip(job.colorLabel)) cell->setToolTip(qt(*tip));
          jobsTableView_->setCellWidget(static_cast<int>(row), static_cast<int>(column), cell);
        } else {
          item->setText(qt(PrintHistoryModel::jobText(job, key)));
        }
        jobsTableView_->setItem(static_cast<int>(row), static_cast<int>(column), item);
      }
    }
    // The model's row is the one that counts, not what the table had before: after a search or a
    // deletion the same job may stand elsewhere or be gone.
    if (const auto selected = model_->selectedRow())
      jobsTableView_->selectRow(static_cast<int>(*selected));
    else
      jobsTableView_->clearSelection();
  }

  const auto& detail = model_->detail();
  // Pairs each field with its text in the detail, so that the same three steps below serve the
  // nine fields. The pointers refer to the model's detail and are used up before this method
  // returns.
  const std::vector<std::pair<QLineEdit*, const std::string*>> fields = {
      {jobNameField_, &detail.jobName},           {notesField_, &detail.notes},
      {firstNameField_, &detail.client.firstName}, {lastNameField_, &detail.client.lastName},
      {businessField_, &detail.client.business},   {emailField_, &detail.client.email},
      {phoneField_, &detail.client.phone},         {addressField_, &detail.client.address},
      {clientField_, &detail.client.client}};
  for (const auto& [edit, text] : fields) {
    edit->setText(qt(*text));
    // Text set by the program is not an edit. The flag has to be down, or leaving the field would
    // send the job's own values back as a change.
    edit->setModified(false);
    // With no job to show, the fields are locked so that nothing can be typed that would belong to
    // no job.
    edit->setEnabled(detail.enabled);
  }
  jobDateLabel_->setText(qt(detail.date));
  technicalLabel_->setText(qt(detail.technical));
  imagesLabel_->setText(qt(detail.images));
  // A null pixmap clears the picture, so a job without a thumbnail does not keep the previous
  // job's sheet.
  sheetThumbnailView_->setPixmap(thumbnail(detail.sheetThumbnail, 120));
  reopenButton_->setEnabled(detail.enabled);
  deleteButton_->setEnabled(detail.enabled);

  const auto& images = model_->detailImages();
  imagesTableView_->clearContents();
  imagesTableView_->setRowCount(static_cast<int>(images.size()));
  for (std::size_t row = 0; row < images.size(); ++row) {
    for (std::size_t column = 0; column < imageColumns.size(); ++column) {
      const auto& key = imageColumns[column].first;
      auto* item = new QTableWidgetItem;
      if (key == "thumb")
        item->setIcon(QIcon(thumbnail(images[row].thumbnail, 28)));
      else
        item->setText(qt(PrintHistoryModel::imageText(images[row], key)));
      // The full path is on each cell, since the path column may be too narrow to show it.
      item->setToolTip(qt(images[row].filePath));
      imagesTableView_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
  }
  // Lowered at the very end. An early return added above would leave it up, and the user's
  // selections would then be ignored.
  showing_ = false;
}

// Hands over the name, the notes and the client fields together, whichever of them was edited, so
// the model receives the form as one consistent set. The redraw then carries a changed name or
// client into the job list.
void PrintHistoryViewController::humanFieldChanged() {
  // Filled by position: the client comes last, although the form shows it before the names. The
  // values are strings alike, so a swapped pair would compile and store the text under the wrong
  // field.
  PrintHistoryModel::ClientFields client{std_(firstNameField_->text()), std_(lastNameField_->text()),
                                         std_(businessField_->text()),  std_(emailField_->text()),
                                         std_(phoneField_->text()),     std_(addressField_->text()),
                                         std_(clientField_->text())};
  model_->humanFieldsChanged(std_(jobNameField_->text()), std_(notesField_->text()), client);
  showModel();
}

// Builds the menu without showing it. The caller owns the result; deleting it also detaches it
// from this widget, so the parent does not delete it a second time.
std::unique_ptr<QMenu> PrintHistoryViewController::makeJobsMenu(std::optional<std::size_t> clickedRow) {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("jobsMenu");
  const auto* job = model_->menuTargetJob(clickedRow);
  // A job without an id cannot be addressed in the history, so it gets the same empty menu as no
  // job at all.
  if (!job || !job->id) return menu;
  // The actions carry the id, not the job pointer, because the model's list may be replaced while
  // the menu is open.
  const auto jobID = *job->id;
  const auto current = job->colorLabel;
  menu->addAction(job->isFavorite ? "Remove from Favorites" : "Add to Favorites", this, [this, jobID] {
    model_->toggleFavorite(jobID);
    showModel();
  });
  auto* colors = menu->addMenu("Color");
  colors->setObjectName("colorMenu");
  auto* none = colors->addAction("None", this, [this, jobID] {
    model_->setColorLabel(0, jobID);
    showModel();
  });
  none->setCheckable(true);
  // Label 0 stands for no colour and the coloured ones start at 1. A job with label 3 has the
  // third colour ticked and None unticked.
  none->setChecked(current == 0);
  colors->addSeparator();
  for (std::int64_t label = 1; label <= ColorLabelStore::count; ++label) {
    auto* item = colors->addAction(swatch(label), qt(ColorLabelStore::name(label, model_->defaults())), this,
                                   [this, jobID, label] {
                                     model_->setColorLabel(label, jobID);
                                     showModel();
                                   });
    item->setCheckable(true);
    item->setChecked(label == current);
  }
  colors->addSeparator();
  colors->addAction("Rename Colors\xE2\x80\xA6", this, [this] { renameColors(); });
  menu->addSeparator();
  menu->addAction("Reopen Layout", this, [this] { model_->reopenSelected(); });
  return menu;
}

void PrintHistoryViewController::renameColors() {
  platform::AlertRequest request;
  request.messageText = "Name Color Categories";
  request.informativeText =
      "Give each color a meaning \xE2\x80\x94 e.g. Profiling, Paper Test, DN Calibration, or a client. Leave one "
      "blank to use its color name.";
  request.style = platform::AlertStyle::informational;
  request.buttons = {"Save", "Cancel"};
  // One text field per label, in label order, so the first value in the answer belongs to label 1.
  // The first string is the default name, the second the user's own name, left empty when there is
  // none.
  for (std::int64_t label = 1; label <= ColorLabelStore::count; ++label)
    request.textFields.push_back(
        {ColorLabelStore::defaultName(label), ColorLabelStore::customName(label, model_->defaults()).value_or("")});
  // The alert answers later and may outlast the window; the guarded pointer turns null when the
  // widget is destroyed.
  QPointer<PrintHistoryViewController> self(this);
  platform::Sheets::beginAlert(alerts(), request, window(), [self](platform::AlertResponse response) {
    // Index 0 is the first button listed, here Save, so reordering the buttons changes what this
    // accepts.
    if (!self || response.buttonIndex != 0) return;
    // The values go on unfiltered, blanks included, since a blank is how the user returns to the
    // default name.
    self->model_->renameColors(response.textFieldValues);
    self->showModel();
  });
}

// Asks before deleting and acts on the answer later, so it remembers which job the question was
// about. Nothing happens when no job is selected or the selected one has no id.
void PrintHistoryViewController::deleteJob() {
  const auto* job = model_->selectedJob();
  if (!job || !job->id) return;
  platform::AlertRequest request;
  request.messageText = model_->deleteConfirmation();
  request.informativeText = "The record and its placements are removed. Source image files are not touched.";
  request.style = platform::AlertStyle::warning;
  request.buttons = {"Delete", "Cancel"};
  QPointer<PrintHistoryViewController> self(this);
  const auto jobID = *job->id;
  platform::Sheets::beginAlert(alerts(), request, window(), [self, jobID](platform::AlertResponse response) {
    if (!self || response.buttonIndex != 0) return;
    // The selection may have moved while the alert was up.
    const auto* selected = self->model_->selectedJob();
    // deleteSelected takes whichever job is selected at that moment. If the question named job 12
    // and job 15 is selected now, nothing is deleted. The id is optional, and a missing one counts
    // as different.
    if (!selected || selected->id != jobID) return;
    self->model_->deleteSelected();
    self->showModel();
  });
}

// The row under the mouse wins over the selection, so a right click works on a row that is not
// selected. A click below the rows falls back to the first selected one.
void PrintHistoryViewController::revealImage(std::optional<std::size_t> clickedRow) {
  auto row = clickedRow;
  if (!row) {
    const auto selected = imagesTableView_->selectionModel()->selectedRows();
    if (!selected.isEmpty()) row = static_cast<std::size_t>(selected.front().row());
  }
  const auto& images = model_->detailImages();
  // The row was found before the menu ran its own event loop, and the images may have changed
  // since, so it is checked against the present list.
  if (!row || *row >= images.size()) return;
  if (environment().revealFile) environment().revealFile(images[*row].filePath);
}

}  // namespace app
