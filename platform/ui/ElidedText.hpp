#pragma once
// Whole names in narrow places: a label, a button or a pop-up button keeps
// its whole text (what it reports, what its size hint measures) and draws
// as much as fits, elided with "…", the whole text in its tool tip.

#include <QString>
#include <Qt>

class QWidget;

namespace platform::ElidedText {

// Sets the text of a QLabel or a QAbstractButton (its tool tip the same) and
// draws it elided to the widget's width from now on.
void setText(QWidget* widget, const QString& text, Qt::TextElideMode mode = Qt::ElideMiddle);

// A QComboBox draws its current item elided, and its tool tip follows the
// current item's whole text. Its items keep their whole texts.
void elideCurrentItem(QWidget* comboBox, Qt::TextElideMode mode = Qt::ElideRight);

// Whether the widget draws its text through setText or elideCurrentItem.
bool drawsElided(const QWidget* widget);

// The text as drawn now: the whole text when it fits, else elided.
QString shownText(const QWidget* widget);

}  // namespace platform::ElidedText
