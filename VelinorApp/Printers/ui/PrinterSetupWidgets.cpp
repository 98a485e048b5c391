/*
 * Makes the controls of a printer setup window and supplies the helpers that fill them afterwards.
 * buildPrinterSetupLayout runs once for a window, stacks the sections from top to bottom and
 * returns plain pointers to the controls. The window then connects the signals, writes notes with
 * showNote, loads its pop-ups with fillPopup and reads the choice back with selectedTag. Pop-up
 * items are known by an integer tag kept as item data, not by row, and -1 stands for no choice, so
 * no real item should use it.
 */
#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"

#include "platform/ui/SemanticColors.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QStandardItemModel>

namespace app::setupwidgets {

QColor toneColor(NoteTone tone) {
  switch (tone) {
    case NoteTone::red: return QColor(0xd7, 0x26, 0x1c);
    case NoteTone::orange: return QColor(0xe0, 0x7b, 0x00);
    case NoteTone::green: return QColor(0x1f, 0x9d, 0x3a);
    // Leaves the switch for the platform's secondary label colour, asked for at each call rather
    // than fixed like the other three.
    case NoteTone::secondary: break;
  }
  return platform::SemanticColors::secondaryLabel();
}

void showNote(QLabel* label, const Note& note) {
  label->setText(qs(note.text));
  // Works on a copy of the label's palette and replaces the text colour alone. The colour is
  // stored as a value, so a note keeps it until showNote is called again.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, toneColor(note.tone));
  label->setPalette(palette);
}

// The label has no parent yet; adding it to a layout that belongs to a window gives it one. The
// object name lets it be found by findChild or a style sheet.
QLabel* wrappingLabel(const char* name, bool small) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setWordWrap(true);
  if (small) {
    QFont font = label->font();
    // The fractional point size keeps the ratio exact: 10 points become 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
  }
  return label;
}

// Clearing, adding and choosing can each emit the pop-up's index signals, and nothing is blocked
// here. A window that reacts to them must block them or ignore them while it refills.
void fillPopup(QComboBox* popup, const std::vector<PopupItem>& items, int selectedTag) {
  popup->clear();
  // Item flags can be changed only through a QStandardItemModel, which a QComboBox has by default.
  // With another model the cast gives null and disabled items stay selectable.
  auto* model = qobject_cast<QStandardItemModel*>(popup->model());
  for (const PopupItem& item : items) {
    if (item.separator) {
      popup->insertSeparator(popup->count());
      continue;
    }
    popup->addItem(qs(item.title), item.tag);
    // Taken from the count after adding, since separators occupy rows too and the item's place in
    // the vector would not match.
    const int row = popup->count() - 1;
    if (!item.toolTip.empty()) popup->setItemData(row, qs(item.toolTip), Qt::ToolTipRole);
    if (!item.enabled && model) model->item(row)->setFlags(model->item(row)->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
  }
  // A tag of -1, or one no item carries, leaves the index negative and leads to the fallback. With
  // a separator, tag 3 and tag 7, asking for 5 chooses row 1, tag 3: the separator has no data. If
  // no row carries a tag, the index stays -1 and nothing is chosen.
  int index = selectedTag == -1 ? -1 : popup->findData(selectedTag);
  if (index < 0) {
    // A disabled placeholder still shows as the pop-up's title.
    for (int row = 0; row < popup->count(); ++row)
      if (popup->itemData(row).isValid()) {
        index = row;
        break;
      }
  }
  popup->setCurrentIndex(index);
}

int selectedTag(const QComboBox* popup) {
  // With no current row the data is an invalid QVariant, which must be told apart from a real tag
  // of 0.
  const QVariant data = popup->currentData();
  return data.isValid() ? data.toInt() : -1;
}

void centerOnScreen(QWidget* window) {
  if (const QScreen* screen = window->screen()) {
    // The frame rectangle includes the title bar, and move places that same outer corner. The
    // available area leaves out panels and docks, so the window is centred in the space that can
    // be used.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
}

// The owner must not have a layout yet, as a widget takes only one. The controls become its
// children and are deleted with it, so the returned pointers hold only as long as the owner lives.
PrinterSetupLayout buildPrinterSetupLayout(QWidget* owner, const PrinterSetupTexts& texts) {
  PrinterSetupLayout ui;
  auto* root = new QVBoxLayout(owner);
  root->setContentsMargins(20, 18, 20, 16);
  root->setSpacing(8);

  auto* title = new QLabel(texts.title);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont.setPointSize(17);
  title->setFont(titleFont);
  root->addWidget(title);
  auto* intro = wrappingLabel("intro", false);
  intro->setText(texts.intro);
  root->addWidget(intro);
  ui.statusLabel = wrappingLabel("statusLabel");
  root->addWidget(ui.statusLabel);

  // Appends a rule and a bold title at the current end of the column, so where it is called
  // decides where the section starts.
  auto heading = [&](const QString& text) {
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
  ui.connectionPopup = new QComboBox;
  ui.connectionPopup->setObjectName("connectionPopup");
  ui.connectionPopup->setMinimumWidth(380);
  ui.searchButton = new QPushButton("Search Again");
  ui.searchButton->setObjectName("searchButton");
  ui.searchSpinner = new QLabel("…");
  ui.searchSpinner->setObjectName("searchSpinner");
  // Starts hidden; the window shows it while a search runs.
  ui.searchSpinner->hide();
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(ui.connectionPopup, 1);
  printerRow->addWidget(ui.searchButton);
  printerRow->addWidget(ui.searchSpinner);
  form->addWidget(rowLabel("Printer:"), 0, 0);
  form->addLayout(printerRow, 0, 1);
  ui.connectionNote = wrappingLabel("connectionNote");
  form->addWidget(ui.connectionNote, 1, 1);
  // The address row: its label and field show and hide together.
  ui.addressRow = new QWidget;
  auto* addressLayout = new QHBoxLayout(ui.addressRow);
  addressLayout->setContentsMargins(0, 0, 0, 0);
  ui.addressField = new QLineEdit;
  ui.addressField->setObjectName("addressField");
  ui.addressField->setPlaceholderText(texts.addressPlaceholder);
  addressLayout->addWidget(new QLabel("Address:"));
  addressLayout->addWidget(ui.addressField, 1);
  form->addWidget(ui.addressRow, 2, 1);
  ui.addressRow->hide();
  ui.modelPopup = new QComboBox;
  ui.modelPopup->setObjectName("modelPopup");
  form->addWidget(rowLabel("Model:"), 3, 0);
  form->addWidget(ui.modelPopup, 3, 1);
  // Rows are counted from here because the model note is optional. With it the note is row 4, the
  // name 5, the hint 6 and the button 7; without it the last three are 4, 5 and 6. ui.modelNote
  // then stays null, so a caller must check it.
  int row = 4;
  if (texts.modelNote) {
    ui.modelNote = wrappingLabel("modelNote");
    form->addWidget(ui.modelNote, row++, 1);
  }
  ui.nameField = new QLineEdit;
  ui.nameField->setObjectName("nameField");
    form->addWidget(rowLabel("Name:"), row, 0);
  form->addWidget(ui.nameField, row++, 1);
  ui.nameHint = wrappingLabel("nameHint");
  form->addWidget(ui.nameHint, row++, 1);
  ui.createButton = new QPushButton("Add Printer");
  ui.createButton->setObjectName("createButton");
  auto* createRow = new QHBoxLayout;
  createRow->setContentsMargins(0, 4, 0, 0);
  createRow->addWidget(ui.createButton);
  createRow->addStretch();
  form->addLayout(createRow, row, 1);
  // Extra width goes to the controls, and the label column stays as narrow as its text.
  form->setColumnStretch(1, 1);
  // The form's widgets get the owner as their parent at this step, when their layout joins the
  // root.
  root->addLayout(form);

  heading(texts.filesHeading);
  auto* queueRow = new QHBoxLayout;
  ui.queuePopup = new QComboBox;
  ui.queuePopup->setObjectName("queuePopup");
  ui.queuePopup->setMinimumWidth(320);
  ui.removeQueueButton = new QPushButton("Remove Printer…");
  ui.removeQueueButton->setObjectName("removeQueueButton");
  queueRow->addWidget(new QLabel("Printer:"));
  queueRow->addWidget(ui.queuePopup, 1);
  queueRow->addStretch();
  queueRow->addWidget(ui.removeQueueButton);
  root->addLayout(queueRow);
  ui.queueInfo = wrappingLabel("queueInfo");
  root->addWidget(ui.queueInfo);

  ui.tableView = new QTableWidget(0, 4);
  ui.tableView->setObjectName(texts.tableName);
  ui.tableView->setHorizontalHeaderLabels(texts.columns);
  // Widths must not outnumber the four columns made above.
  for (int column = 0; column < static_cast<int>(texts.columnWidths.size()); ++column)
    ui.tableView->setColumnWidth(column, texts.columnWidths[static_cast<std::size_t>(column)]);
  // Without widths the first column stretches and the middle ones fit their contents. The loop
  // stops before the last column, which the setting below stretches in both cases.
  if (texts.columnWidths.empty()) {
    ui.tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column + 1 < static_cast<int>(texts.columns.size()); ++column)
      ui.tableView->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  ui.tableView->horizontalHeader()->setStretchLastSection(true);
  ui.tableView->setAlternatingRowColors(true);
  ui.tableView->setWordWrap(false);
  ui.tableView->setTextElideMode(Qt::ElideRight);
  ui.tableView->verticalHeader()->hide();
  ui.tableView->verticalHeader()->setDefaultSectionSize(20);
  ui.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Whole rows, and several at once, can be chosen, so the file buttons may have to act on more
  // than one file.
  ui.tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui.tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ui.tableView->setMinimumHeight(96);
  // The only stretch factor in the column: extra window height goes to the table.
  root->addWidget(ui.tableView, 1);

  auto* profileButtons = new QHBoxLayout;
  ui.addFilesButton = new QPushButton(texts.addFilesTitle);
  ui.addFilesButton->setObjectName(texts.addFilesName);
  ui.trashButton = new QPushButton("Move to Trash");
  ui.trashButton->setObjectName("trashButton");
  ui.revealButton = new QPushButton("Show in File Manager");
  ui.revealButton->setObjectName("revealButton");
  ui.refreshButton = new QPushButton("Refresh List");
  ui.refreshButton->setObjectName("refreshButton");
  ui.refreshButton->setToolTip(texts.refreshToolTip);
  profileButtons->addWidget(ui.addFilesButton);
  profileButtons->addWidget(ui.trashButton);
  profileButtons->addStretch();
  profileButtons->addWidget(ui.revealButton);
  profileButtons->addWidget(ui.refreshButton);
  root->addLayout(profileButtons);
  ui.filesNote = wrappingLabel(texts.filesNoteName);
  root->addWidget(ui.filesNote);

  auto* workRow = new QHBoxLayout;
  ui.detailsButton = new QToolButton;
  ui.detailsButton->setObjectName("detailsButton");
  ui.detailsButton->setCheckable(true);
  // The arrow does not turn by itself; the window must change it and show the log when the button
  // is toggled.
  ui.detailsButton->setArrowType(Qt::RightArrow);
  ui.detailsButton->setText("Details");
  ui.detailsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ui.detailsButton->setAutoRaise(true);
  ui.workSpinner = new QLabel("…");
  ui.workSpinner->setObjectName("workSpinner");
  ui.workSpinner->hide();
  ui.workLabel = wrappingLabel("workLabel");
  // Undoes the wrapping set by wrappingLabel: progress text stays on one line and cannot push the
  // layout about.
  ui.workLabel->setWordWrap(false);
  workRow->addWidget(ui.detailsButton);
  workRow->addWidget(ui.workSpinner);
  workRow->addWidget(ui.workLabel, 1);
  root->addLayout(workRow);
  ui.logView = new QPlainTextEdit;
  ui.logView->setObjectName("logView");
  ui.logView->setReadOnly(true);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(11);
  ui.logView->setFont(mono);
  ui.logView->setMinimumHeight(80);
  // Closed at first, in step with the unchecked button and its right-pointing arrow.
  ui.logView->hide();
  root->addWidget(ui.logView);
  return ui;
}

}  // namespace app::setupwidgets
