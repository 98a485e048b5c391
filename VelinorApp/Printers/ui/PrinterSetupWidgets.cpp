#include "VelinorApp/Printers/ui/PrinterSetupWidgets.hpp"

#include "platform/ui/SemanticColors.hpp"

#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QStandardItemModel>

namespace app::setupwidgets {

QColor toneColor(NoteTone tone) {
  switch (tone) {
    case NoteTone::red: return QColor(0xd7, 0x26, 0x1c);
    case NoteTone::orange: return QColor(0xe0, 0x7b, 0x00);
    case NoteTone::green: return QColor(0x1f, 0x9d, 0x3a);
    case NoteTone::secondary: break;
  }
  return platform::SemanticColors::secondaryLabel();
}

void showNote(QLabel* label, const Note& note) {
  label->setText(qs(note.text));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, toneColor(note.tone));
  label->setPalette(palette);
}

QLabel* wrappingLabel(const char* name, bool small) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setWordWrap(true);
  if (small) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
  }
  return label;
}

void fillPopup(QComboBox* popup, const std::vector<PopupItem>& items, int selectedTag) {
  popup->clear();
  auto* model = qobject_cast<QStandardItemModel*>(popup->model());
  for (const PopupItem& item : items) {
    if (item.separator) {
      popup->insertSeparator(popup->count());
      continue;
    }
    popup->addItem(qs(item.title), item.tag);
    const int row = popup->count() - 1;
    if (!item.toolTip.empty()) popup->setItemData(row, qs(item.toolTip), Qt::ToolTipRole);
    if (!item.enabled && model) model->item(row)->setFlags(model->item(row)->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
  }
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
  const QVariant data = popup->currentData();
  return data.isValid() ? data.toInt() : -1;
}

void centerOnScreen(QWidget* window) {
  if (const QScreen* screen = window->screen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
}

}  // namespace app::setupwidgets
