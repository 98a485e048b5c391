#pragma once
// Drawing helpers both printer setup windows share: notes in their colour,
// small wrapping labels, and pop-ups filled from tagged items.
#include "VelinorApp/Printers/PrinterSetupItems.hpp"

#include <QColor>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

namespace app::setupwidgets {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
QColor toneColor(NoteTone tone);
void showNote(QLabel* label, const Note& note);
QLabel* wrappingLabel(const char* name, bool small = true);
// Separators, disabled items and tool tips as the items say; the item with
// the tag is chosen, else the first one that carries a tag.
void fillPopup(QComboBox* popup, const std::vector<PopupItem>& items, int selectedTag);
// -1 when nothing carrying a tag is chosen.
int selectedTag(const QComboBox* popup);
// What tells the two setup windows' layouts apart.
struct PrinterSetupTexts {
  QString title;
  QString intro;
  QString filesHeading;  // the section of the printers' files
  QString addressPlaceholder;
  bool modelNote = false;  // a note under the Model pop-up
  const char* tableName = "";
  QStringList columns;
  std::vector<int> columnWidths;  // none: the first column stretches
  QString addFilesTitle;
  const char* addFilesName = "";
  QString refreshToolTip;
  const char* filesNoteName = "";
};

// The controls of a printer setup window, made and laid out in one column:
// title, introduction, status; "Add a Printer" (printer, address, model,
// name, create); the printers with their files' table, buttons and note;
// the Details row and its log. Signals are the window's to connect.
struct PrinterSetupLayout {
  QLabel* statusLabel = nullptr;
  QComboBox* connectionPopup = nullptr;
  QPushButton* searchButton = nullptr;
  QLabel* searchSpinner = nullptr;
  QLabel* connectionNote = nullptr;
  QWidget* addressRow = nullptr;
  QLineEdit* addressField = nullptr;
  QComboBox* modelPopup = nullptr;
  QLabel* modelNote = nullptr;  // only when asked for
  QLineEdit* nameField = nullptr;
  QLabel* nameHint = nullptr;
  QPushButton* createButton = nullptr;
  QComboBox* queuePopup = nullptr;
  QLabel* queueInfo = nullptr;
  QPushButton* removeQueueButton = nullptr;
  QTableWidget* tableView = nullptr;
  QPushButton* addFilesButton = nullptr;
  QPushButton* trashButton = nullptr;
  QPushButton* revealButton = nullptr;
  QPushButton* refreshButton = nullptr;
  QLabel* filesNote = nullptr;
  QToolButton* detailsButton = nullptr;
  QLabel* workSpinner = nullptr;
  QLabel* workLabel = nullptr;
  QPlainTextEdit* logView = nullptr;
};
PrinterSetupLayout buildPrinterSetupLayout(QWidget* owner, const PrinterSetupTexts& texts);

// A setup window's first showing without a saved frame: centred on its screen.
void centerOnScreen(QWidget* window);

}  // namespace app::setupwidgets
