/*
 * Takes over the painting of labels, push buttons and combo boxes so that they draw shortened text
 * while keeping the whole text as their property. setText() and elideCurrentItem() attach one
 * Painter to the widget as an event filter, and from then on each Paint event goes through it. The
 * Painter rebuilds the style option, replaces its text with the elided one and lets the widget's
 * style draw. shownText() uses the same elided() helpers as the painting, so both work from the
 * same width calculation.
 */
#include "platform/ui/ElidedText.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyleOption>
#include <QStylePainter>

namespace platform::ElidedText {
namespace {

// Draws its widget's text elided; one per widget, its child.
class Painter : public QObject {
 public:
  // The widget owns the painter as its child, so the filter goes away with the widget. painterOf()
  // finds it by this object name, so the two strings must stay equal.
  Painter(QWidget* widget, Qt::TextElideMode mode) : QObject(widget), mode_(mode) {
    setObjectName("ElidedTextPainter");
    widget->installEventFilter(this);
  }
  Qt::TextElideMode mode_;

  // A pop-up refilled with its signals blocked tells nobody: its tool tip
  // is brought up to date whenever it is drawn or asked for.
  static void refreshToolTip(QComboBox* combo) {
    const QString whole = combo->currentText().trimmed();
    // setToolTip() sends a ToolTipChange event even for an equal text, and this runs on each
    // repaint of the combo box, so an unchanged tip is left alone.
    if (combo->toolTip() != whole) combo->setToolTip(whole);
  }

  // Returning true for a Paint event stops the widget from painting itself over the elided text. A
  // ToolTip event returns false after the refresh, so the widget still shows the tip, now with the
  // current text. Widgets of other classes fall through and paint as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::ToolTip) {
      if (auto* combo = qobject_cast<QComboBox*>(widget)) refreshToolTip(combo);
      return false;
    }
    if (event->type() != QEvent::Paint) return false;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      refreshToolTip(combo);
      // An editable combo box shows its text in a line edit, so its normal painting is kept and
      // only the tool tip is refreshed.
      if (combo->isEditable()) return false;
      QStylePainter painter(combo);
      QStyleOptionComboBox option = comboOption(combo);
      option.currentText = elided(combo, option);
      // The frame and arrow come first, then the label control draws the icon and the elided text
      // over them.
      painter.drawComplexControl(QStyle::CC_ComboBox, option);
      painter.drawControl(QStyle::CE_ComboBoxLabel, option);
      return true;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QStylePainter painter(button);
      QStyleOptionButton option = buttonOption(button);
      option.text = elided(button, option);
      painter.drawControl(QStyle::CE_PushButton, option);
      return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QPainter painter(label);
      const QRect area = label->contentsRect();
      // visualAlignment() swaps left and right for a right-to-left layout; drawItemText() is given
      // the result as it stands.
      label->style()->drawItemText(&painter, area, QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                   label->palette(), label->isEnabled(), elidedLabel(label), QPalette::WindowText);
      return true;
    }
    return false;
  }

  // QComboBox::initStyleOption() is protected, so the option is rebuilt from public getters. A
  // state not copied here would not show in the drawing.
  static QStyleOptionComboBox comboOption(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    // An open list makes the combo box look pressed.
    if (combo->view() && combo->view()->isVisible()) option.state |= QStyle::State_On;
    if (combo->currentIndex() >= 0) {
      option.currentIcon = combo->itemIcon(combo->currentIndex());
      option.iconSize = combo->iconSize();
    }
    option.currentText = combo->currentText();
    return option;
  }

  // Does for push buttons what comboOption() does for combo boxes. Flat and pressed buttons don't
  // get State_Raised.
  static QStyleOptionButton buttonOption(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (button->menu()) option.features |= QStyleOptionButton::HasMenu;
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (button->isDown()) option.state |= QStyle::State_Sunken;
    if (button->isChecked()) option.state |= QStyle::State_On;
    if (!button->isFlat() && !button->isDown()) option.state |= QStyle::State_Raised;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
  }

  QString elided(const QComboBox* combo, const QStyleOptionComboBox& option) const {
    QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // Keeps 4 pixels of the edit field free and, with an icon, its width plus 4 more. A field of
    // 120 with a 16 pixel icon leaves 120 - 4 - 20 = 96 for the text. In a very narrow widget the
    // result can be negative, hence the max with 0 below.
    int width = field.width() - 4;
    if (!option.currentIcon.isNull()) width -= option.iconSize.width() + 4;
    return combo->fontMetrics().elidedText(combo->currentText(), mode_, std::max(width, 0));
  }
  QString elided(const QPushButton* button, const QStyleOptionButton& option) const {
    QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // The same sum with 6 pixels kept free: contents of 100 with a 16 pixel icon leave 100 - 6 -
    // 20 = 74.
    int width = contents.width() - 6;
    if (!option.icon.isNull()) width -= option.iconSize.width() + 4;
    return button->fontMetrics().elidedText(button->text(), mode_, std::max(width, 0));
  }
  QString elidedLabel(const QLabel* label) const {
    return label->fontMetrics().elidedText(label->text(), mode_, std::max(label->contentsRect().width(), 0));
  }
  QString shown(const QWidget* widget) const {
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return elided(combo, comboOption(combo));
    if (auto* button = qobject_cast<const QPushButton*>(widget)) return elided(button, buttonOption(button));
    if (auto* label = qobject_cast<const QLabel*>(widget)) return elidedLabel(label);
    return {};
  }
};

// Searches direct children only, so the painter of a widget nested inside this one is not taken
// for its own.
Painter* painterOf(const QWidget* widget) {
  return widget->findChild<Painter*>("ElidedTextPainter", Qt::FindDirectChildrenOnly);
}

// A second call for the same widget only changes the mode; a second filter is not installed.
Painter* attach(QWidget* widget, Qt::TextElideMode mode) {
  Painter* painter = painterOf(widget);
  if (painter == nullptr) painter = new Painter(widget, mode);
  painter->mode_ = mode;
  return painter;
}

}  // namespace

void setText(QWidget* widget, const QString& text, Qt::TextElideMode mode) {
  if (widget == nullptr) return;
  attach(widget, mode);
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
  widget->setToolTip(text);
  // Changing only the mode leaves the text as it was, so the repaint is requested here.
  widget->update();
}

void elideCurrentItem(QWidget* comboBox, Qt::TextElideMode mode) {
  auto* combo = qobject_cast<QComboBox*>(comboBox);
  if (combo == nullptr) return;
  // Must be read before attach(), which creates the painter. It keeps repeated calls from
  // connecting the signal again.
  const bool first = painterOf(combo) == nullptr;
  attach(combo, mode);
  if (!first) return;
  QObject::connect(combo, &QComboBox::currentTextChanged, combo, [combo] { Painter::refreshToolTip(combo); });
  // No signal has fired yet for the item already current, so its tip is set by hand.
  Painter::refreshToolTip(combo);
}

bool drawsElided(const QWidget* widget) { return widget != nullptr && painterOf(widget) != nullptr; }

QString shownText(const QWidget* widget) {
  if (widget == nullptr) return {};
  if (const Painter* painter = painterOf(widget)) return painter->shown(widget);
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  return {};
}

}  // namespace platform::ElidedText
