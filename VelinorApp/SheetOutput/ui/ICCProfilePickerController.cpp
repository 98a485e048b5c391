/*
 * Shows a filtered list of profiles and hands back one of them or none. The model holds the search
 * text, the filtered rows and the row to preselect; the dialog copies each search edit into it and
 * rebuilds the table from it. Choosing, double-clicking, cancelling and Escape all end in finish,
 * which closes the dialog and then runs the completion given to present.
 */
#include "VelinorApp/SheetOutput/ui/ICCProfilePickerController.hpp"

#include "platform/ui/SemanticColors.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// A QPointer turns null by itself when the picker is destroyed, so current() cannot return a
// dangling pointer even if finish was never reached.
QPointer<ICCProfilePickerController>& currentPicker() {
  static QPointer<ICCProfilePickerController> picker;
  return picker;
}

// Small secondary text: the folder under a name, the count line.
void makeSecondary(QLabel* label, double pointSize) {
  QFont font = label->font();
  font.setPointSizeF(pointSize);
  label->setFont(font);
  QPalette palette = label->palette();
  // Text too: inside the table a label draws with the view's text role.
  for (auto role : {QPalette::WindowText, QPalette::Text})
    palette.setColor(role, platform::SemanticColors::secondaryLabel());
  label->setPalette(palette);
}

// A one-line label that shortens its text with an ellipsis where it must.
class ElidingLabel : public QLabel {
 public:
  ElidingLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QLabel(text, parent), mode_(mode) {
    // A plain label asks for the full width of its text; this lets the layout make it narrower, so
    // that shortening has a chance to happen.
    setMinimumWidth(1);
  }

 protected:
  // Replaces the label's own drawing. The text is shortened afresh for the current width at each
  // paint, and text() keeps the full string.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), mode_, area.width()));
  }

 private:
  Qt::TextElideMode mode_;
};

// One row: the profile's name, and its folder in small type below.
class ProfileRowView : public QWidget {
 public:
  ProfileRowView(const ICCProfileInfo& profile, QWidget* parent) : QWidget(parent) {
    setObjectName("ProfileRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 0);
    column->setSpacing(1);
    nameLabel = new ElidingLabel(QString::fromStdString(profile.name), Qt::ElideRight, this);
    nameLabel->setObjectName("nameLabel");
    // Shortened at the left, so the last folders of a long path stay readable, while the name
    // above keeps its beginning.
    pathLabel = new ElidingLabel(QString::fromStdString(ICCProfilePicker::folder(profile)), Qt::ElideLeft, this);
    pathLabel->setObjectName("pathLabel");
    makeSecondary(pathLabel, 10);
    column->addWidget(nameLabel);
    column->addWidget(pathLabel);
    column->addStretch();
  }
  QLabel* nameLabel;
  QLabel* pathLabel;
};

}  // namespace

ICCProfilePickerController::ICCProfilePickerController(std::vector<ICCProfileInfo> profiles,
                                                       std::optional<std::string> selectedPath,
                                                       const std::string& printerName, QWidget* parent)
    : QDialog(parent), model_(std::move(profiles), std::move(selectedPath), printerName) {
  setObjectName("ICCProfilePicker");
  setWindowTitle("Choose an ICC Profile");
  resize(520, 420);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 16, 16, 16);
  root->setSpacing(10);

  searchField = new QLineEdit(this);
  searchField->setObjectName("searchField");
  searchField->setPlaceholderText("Search profiles by printer or paper");
  searchField->setClearButtonEnabled(true);
  // Set before textChanged is connected, so it does not start a filter run; the applyFilter call
  // at the end of the constructor makes the first fill.
  searchField->setText(QString::fromStdString(model_.searchText()));
  root->addWidget(searchField);

  table = new QTableWidget(0, 1, this);
  table->setObjectName("table");
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  // A fixed height, since the table does not size its rows to the cell widgets. It has to fit both
  // lines of a ProfileRowView.
  table->verticalHeader()->setDefaultSectionSize(32);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table->setShowGrid(false);
  root->addWidget(table, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);  // Cancel sits 10 points before Choose
  countLabel = new QLabel(this);
  countLabel->setObjectName("countLabel");
  makeSecondary(countLabel, 11);
  buttons->addWidget(countLabel);
  buttons->addStretch();
  cancelButton = new QPushButton("Cancel", this);
  cancelButton->setObjectName("cancelButton");
  // In a dialog a push button with auto-default takes over Return when it has the focus; switching
  // it off leaves Return with Choose.
  cancelButton->setAutoDefault(false);
  buttons->addWidget(cancelButton);
  chooseButton = new QPushButton("Choose", this);
  chooseButton->setObjectName("chooseButton");
  chooseButton->setDefault(true);
  buttons->addWidget(chooseButton);
  root->addLayout(buttons);

  connect(searchField, &QLineEdit::textChanged, this, &ICCProfilePickerController::searchChanged);
  connect(chooseButton, &QPushButton::clicked, this, &ICCProfilePickerController::chooseTapped);
  connect(cancelButton, &QPushButton::clicked, this, &ICCProfilePickerController::cancelTapped);
  // The clicked row is not passed on: chooseTapped reads the selection, which the click has
  // already set.
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int, int) { chooseTapped(); });
  // Fills the table, the count and the button state, so it has to come after all the widgets
  // exist.
  applyFilter();
}

ICCProfilePickerController::~ICCProfilePickerController() = default;

ICCProfilePickerController* ICCProfilePickerController::current() { return currentPicker().data(); }

// The picker must be created with new, because closing deletes it. The window argument is only
// tested for null here; the dialog belongs to the parent given to the constructor.
void ICCProfilePickerController::present(QWidget* window, Completion completion) {
  completion_ = std::move(completion);
  currentPicker() = this;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  open();
  searchField->setFocus();
}

void ICCProfilePickerController::searchChanged() {
  model_.setSearchText(searchField->text().toStdString());
  applyFilter();
}

// Table row n always shows filtered()[n], and chooseTapped relies on this when it turns the
// selected row back into a profile. The table is therefore rebuilt as a whole after each change of
// the search text.
void ICCProfilePickerController::applyFilter() {
  table->clearContents();
  const auto& rows = model_.filtered();
  table->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    // The item stays empty, as the widget does the drawing, but scrollToItem below needs an item
    // to find the row. The table owns both.
    table->setItem(row, 0, new QTableWidgetItem);
    table->setCellWidget(row, 0, new ProfileRowView(rows[static_cast<std::size_t>(row)], table));
  }
  countLabel->setText(QString::fromStdString(model_.countText()));
  // A selection left from the previous filter would now stand for a different profile.
  table->clearSelection();
  // Without an initial row nothing is selected, and chooseTapped does nothing until the user picks
  // a row.
  if (const auto row = model_.initialRow()) {
    table->selectRow(*row);
    table->scrollToItem(table->item(*row, 0));
  }
  chooseButton->setEnabled(model_.canChoose());
}

void ICCProfilePickerController::chooseTapped() {
  const auto selected = table->selectionModel()->selectedRows();
  // With no row selected the dialog stays open and the completion is kept for a later choice.
  if (selected.size() != 1) return;
  if (const auto profile = model_.profile(selected.front().row())) finish(profile);
}

void ICCProfilePickerController::cancelTapped() { finish(std::nullopt); }

// Does not call QDialog::reject, because finish closes the dialog through done() itself and also
// has to run the completion.
void ICCProfilePickerController::reject() { finish(std::nullopt); }

void ICCProfilePickerController::finish(std::optional<ICCProfileInfo> profile) {
  // Called once: the completion is dropped before it runs.
  auto completion = std::move(completion_);
  // A moved-from std::function need not be empty, so it is cleared explicitly. A second call to
  // finish then finds nothing to run.
  completion_ = nullptr;
  // Another picker may have been presented since; its entry must stay.
  if (currentPicker() == this) currentPicker() = nullptr;
  // Closed before the completion runs, so the completion can open another dialog without this one
  // still being up. The profile is tested here, before the next line moves it away.
  done(profile ? QDialog::Accepted : QDialog::Rejected);
  if (completion) completion(std::move(profile));
}

}  // namespace app
