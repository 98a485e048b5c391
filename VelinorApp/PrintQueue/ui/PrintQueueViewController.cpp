/*
 * Shows the print queue as a table with a preview and command buttons, and keeps it in step with
 * the worker and the render pool. Changes from either side arrive at reload(), which re-reads the
 * model, rebuilds the rows, puts the selection back and ends in refreshControls(). Button clicks
 * go the other way: they call the model, then redraw from it. The selection lives in the model and
 * the table mirrors it, so signals are blocked during a rebuild. Callbacks that can outlast the
 * window hold a QPointer and check it first.
 */
#include "VelinorApp/PrintQueue/ui/PrintQueueViewController.hpp"

#include "VelinorApp/PrintQueue/PrintQueueModel.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/Sheets.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {
namespace {

// The first string is the id that cellText() is asked for, the second the header. Order matters:
// reload() treats index 0 as the picture column, and the fixed widths in the constructor belong to
// the first six entries.
const std::vector<std::pair<std::string, QString>> columns{
    {"thumbnail", ""}, {"pos", "#"},        {"job", "Job"},      {"client", "Client"},
    {"media", "Media"}, {"paper", "Paper"}, {"status", "Status"}};

}  // namespace

// Stands between the worker and the window, so the worker never holds the widget itself. The
// QPointer turns null when the window is destroyed, and each call then falls back to doing nothing
// or answering no.
class PrintQueueViewController::Delegate : public PrintQueueWorkerDelegate {
 public:
  explicit Delegate(PrintQueueViewController* owner) : owner_(owner) {}
  void printQueueWorkerDidChange(PrintQueueWorker&) override {
    if (owner_) owner_->reload();
  }
  bool isInWindow() const override { return owner_ && owner_->isVisible(); }
  void presentMediaCheckpoint(const std::string& message, const std::string& informative,
                              std::function<void(bool)> answer) override {
    // The worker still gets an answer when the window is gone; false is the same answer as the
    // Pause Queue button gives.
    if (!owner_) return answer(false);
    owner_->window()->raise();
    owner_->window()->activateWindow();
    platform::AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.style = platform::AlertStyle::informational;
    request.buttons = {"Paper Loaded \xE2\x80\x94 Print", "Pause Queue"};
    // The answer arrives through the callback after the user picks a button. Button 0 means the
    // paper is loaded, and any other response counts as pause, so reordering the buttons would
    // reverse the meaning.
    platform::Sheets::beginAlert(owner_->alerts(), request, owner_->window(),
                                 [answer](platform::AlertResponse response) { answer(response.buttonIndex == 0); });
  }

 private:
  QPointer<PrintQueueViewController> owner_;
};

// The worker is held by reference and must outlive the window. Members are destroyed in reverse
// order, so the observer token and the delegate go before the model that their callbacks use.
struct PrintQueueViewController::State {
  PrintQueueWorker& worker;
  PrintQueueModel model;
  std::shared_ptr<Delegate> delegate;
  platform::NotificationCenter::ObserverToken poolObserver;
};

PrintQueueViewController::PrintQueueViewController(PrintQueueWorker* worker, DatabaseSource database, QWidget* parent)
    : QWidget(parent) {
  // The default source asks the store at the time of each call instead of capturing a database
  // now.
  if (!database) database = [] { return SorvaneStore::shared().database(); };
  auto& runner = worker ? *worker : PrintQueueWorker::shared();
  state_ = std::make_unique<State>(State{runner, PrintQueueModel(std::move(database), runner), {}, {}});
  setObjectName("PrintQueueViewController");

  table_ = new QTableWidget(0, static_cast<int>(columns.size()), this);
  table_->setObjectName("queueTable");
  QStringList headers;
  for (const auto& [id, title] : columns) headers << title;
  table_->setHorizontalHeaderLabels(headers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(40);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideRight);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Six widths for columns 0 to 5; the seventh, status, stretches over the rest. A new column
  // needs a width here and a new loop limit.
  for (int column = 0; column < 6; ++column) table_->setColumnWidth(column, std::vector<int>{48, 28, 140, 110, 100, 140}[column]);
  // Carries a user's selection into the model, with an empty selection becoming nullopt. The
  // buttons follow at once, since what they allow depends on the selected job.
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto rows = table_->selectionModel()->selectedRows();
    model().select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(rows.first().row()));
    refreshControls();
  });

  thumbnail_ = new QLabel(this);
  thumbnail_->setObjectName("sheetThumbnail");
  thumbnail_->setFixedSize(150, 150);
  thumbnail_->setAlignment(Qt::AlignCenter);
  thumbnail_->setFrameShape(QFrame::StyledPanel);

  status_ = new QLabel(this);
  status_->setObjectName("statusLine");
  startPause_ = new QPushButton("Start Queue", this);
  startPause_->setObjectName("startPauseQueue");
  moveToFront_ = new QPushButton(QString::fromUtf8("\xE2\x86\x91"), this);
  moveToFront_->setObjectName("moveToFront");
  moveToFront_->setToolTip("Move to Front");
  retry_ = new QPushButton("Retry", this);
  retry_->setObjectName("retryJob");
  remove_ = new QPushButton("Remove", this);
  remove_->setObjectName("removeJob");
  // Starting or pausing refreshes just the controls here, while the move and retry buttons below
  // rebuild the rows as well.
  connect(startPause_, &QPushButton::clicked, this, [this] {
    model().startPause();
    refreshControls();
  });
  connect(moveToFront_, &QPushButton::clicked, this, [this] {
    model().moveToFront();
    reload();
  });
  connect(retry_, &QPushButton::clicked, this, [this] {
    model().retry();
    reload();
  });
  connect(remove_, &QPushButton::clicked, this, [this] { removeJob(); });

  auto* top = new QHBoxLayout;
  top->addWidget(table_, 1);
  top->addWidget(thumbnail_, 0, Qt::AlignTop);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(moveToFront_);
  bottom->addWidget(retry_);
  bottom->addWidget(remove_);
  bottom->addWidget(startPause_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);

  // Connected after all widgets exist, because a callback runs reload(), which uses the table, the
  // labels and the buttons.
  state_->delegate = std::make_shared<Delegate>(this);
  state_->worker.setDelegate(state_->delegate);
  QPointer<PrintQueueViewController> self(this);
  // Delivery on the main queue keeps reload() on the GUI thread, where Qt widgets must be used.
  // The QPointer covers a notification that is still queued when the window goes.
  state_->poolObserver = platform::NotificationCenter::defaultCenter().addObserver(
      PrintRenderPool::didChangeNotification,
      [self](const platform::Notification&) {
        if (self) self->reload();
      },
      &platform::mainQueue());
  PrintRenderPool::shared().kick();
  // Fills the table now, without depending on a notification from the pool.
  reload();
}

// Defined here because destroying the unique_ptr needs the full State type, which the header just
// declares.
PrintQueueViewController::~PrintQueueViewController() = default;

PrintQueueModel& PrintQueueViewController::model() { return state_->model; }

// A presenter that was set is not owned and must stay alive as long as the window may raise
// alerts.
platform::AlertPresenter& PrintQueueViewController::alerts() const {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

// Claims the worker's delegate again whenever the window is shown, then re-reads the queue so that
// it opens on current data.
void PrintQueueViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  state_->worker.setDelegate(state_->delegate);
  reload();
}

void PrintQueueViewController::reload() {
  model().reload();
  // Without this, clearSelection() below would fire the selection handler, which calls
  // select(nullopt). With row 2 selected, selectedRow() would then come back empty and the user's
  // selection would be lost on each reload.
  const QSignalBlocker blocker(table_);
  const auto& jobs = model().jobs();
  table_->setRowCount(static_cast<int>(jobs.size()));
  for (std::size_t row = 0; row < jobs.size(); ++row) {
    // Starts at 1 because column 0 gets a label widget instead of an item.
    for (std::size_t column = 1; column < columns.size(); ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(model().cellText(row, columns[column].first)));
      QFont font = item->font();
      font.setPointSize(11);
      item->setFont(font);
      if (columns[column].first == "status") {
        const auto cell = PrintQueueModel::statusCell(jobs[row]);
        if (cell.tone == PrintQueueModel::Tone::warning) item->setForeground(QColor(255, 149, 0));
        if (cell.tone == PrintQueueModel::Tone::error) item->setForeground(QColor(255, 59, 48));
        item->setToolTip(QString::fromStdString(cell.toolTip));
      }
      // The table takes ownership of the item and deletes the one it replaces, so rebuilding rows
      // does not pile up old items.
      table_->setItem(static_cast<int>(row), static_cast<int>(column), item);
    }
    auto* thumb = new QLabel;
    thumb->setAlignment(Qt::AlignCenter);
    // Missing or undecodable bytes leave an empty label. The picture is fitted into 44 by 36 to
    // stay inside the 48 wide column and 40 high row: a 300 by 200 image becomes 44 by 29.
    if (const auto& bytes = jobs[row].sheetThumbnail) {
      QImage image;
      if (image.loadFromData(bytes->data(), static_cast<int>(bytes->size())))
        thumb->setPixmap(QPixmap::fromImage(image.scaled(44, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    table_->setCellWidget(static_cast<int>(row), 0, thumb);
  }
  table_->clearSelection();
  if (const auto row = model().selectedRow()) table_->selectRow(static_cast<int>(*row));
  // Called directly because the blocked signals keep the selection handler from doing it.
  refreshControls();
}

void PrintQueueViewController::refreshControls() {
  startPause_->setText(QString::fromStdString(model().startPauseTitle()));
  status_->setText(QString::fromStdString(model().statusLine()));
  startPause_->setEnabled(model().canStartPause());
  moveToFront_->setEnabled(model().canMoveToFront());
  retry_->setEnabled(model().canRetry());
  remove_->setEnabled(model().canRemove());
  // Starts out null, so the preview is cleared when no job is selected or its thumbnail is missing
  // or cannot be decoded. A 300 by 200 image is shown at 150 by 100.
  QPixmap pixmap;
  if (const auto* job = model().selectedJob(); job && job->sheetThumbnail) {
    QImage image;
    if (image.loadFromData(job->sheetThumbnail->data(), static_cast<int>(job->sheetThumbnail->size())))
      pixmap = QPixmap::fromImage(image.scaled(thumbnail_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  thumbnail_->setPixmap(pixmap);
}

// Asks first and removes the job in the sheet's callback. Nothing happens while the window is
// hidden, as the sheet needs it as a parent.
void PrintQueueViewController::removeJob() {
  if (!model().canRemove() || !isVisible()) return;
  platform::AlertRequest request;
  request.messageText = model().removeQuestion();
  request.informativeText = PrintQueueModel::removeInformative;
  request.buttons = {"Remove from Queue", "Cancel"};
  // Relies on canRemove() being true just when a job is selected. The id is kept because remove()
  // takes no argument and acts on whatever is selected when the answer comes.
  const auto id = model().selectedJob()->id;
  QPointer<PrintQueueViewController> self(this);
  platform::Sheets::beginAlert(alerts(), request, window(), [self, id](platform::AlertResponse response) {
    if (!self || response.buttonIndex != 0) return;
    // The selection may have moved while the sheet was up.
    if (!self->model().selectedJob() || self->model().selectedJob()->id != id) return;
    self->model().remove();
    self->reload();
  });
}

}  // namespace app
