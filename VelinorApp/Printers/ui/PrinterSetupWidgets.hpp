#pragma once
// Drawing helpers both printer setup windows share: notes in their colour,
// small wrapping labels, and pop-ups filled from tagged items.
#include "VelinorApp/Printers/PrinterSetupItems.hpp"

#include <QColor>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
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
// A setup window's first showing without a saved frame: centred on its screen.
void centerOnScreen(QWidget* window);

}  // namespace app::setupwidgets
