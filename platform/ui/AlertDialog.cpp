/*
 * Builds an alert's widgets from a request and turns the way it was closed into an AlertResponse.
 * A button click goes through answer, which stores the index and finishes the dialog; Escape and
 * closing the window go through reject, which picks an answer, refuses or leaves the alert open.
 * response then reads the stored index, the check box and the text fields, so it must be called
 * while the dialog still exists.
 */
#include "platform/ui/AlertDialog.hpp"

#include "platform/core/AlertRefusal.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {
namespace {

// The window manager's icon and buttons beside a title, with its padding.
constexpr int titleBarButtonsAllowance = 160;

// The warning case leaves the switch and shares the final return, so a value outside the
// enumeration also gets the warning icon.
QStyle::StandardPixmap iconFor(AlertStyle style) {
  switch (style) {
    case AlertStyle::informational: return QStyle::SP_MessageBoxInformation;
    case AlertStyle::critical: return QStyle::SP_MessageBoxCritical;
    case AlertStyle::warning: break;
  }
  return QStyle::SP_MessageBoxWarning;
}

}  // namespace

AlertDialog::AlertDialog(const AlertRequest& request, QWidget* parent) : QDialog(parent), request_(request) {
  setObjectName("AlertDialog");
  setWindowTitle(QString::fromStdString(request.messageText));
  auto* outer = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setObjectName("AlertIcon");
  icon->setPixmap(style()->standardIcon(iconFor(request.style)).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  outer->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  outer->addLayout(column, 1);

  auto* message = new QLabel(QString::fromStdString(request.messageText), this);
  message->setObjectName("AlertMessage");
  message->setWordWrap(true);
  // Without this QLabel guesses the format, and a message that contains markup would be rendered
  // instead of shown literally.
  message->setTextFormat(Qt::PlainText);
  QFont bold = message->font();
  bold.setBold(true);
  message->setFont(bold);
  column->addWidget(message);
  if (!request.informativeText.empty()) {
    auto* informative = new QLabel(QString::fromStdString(request.informativeText), this);
    informative->setObjectName("AlertInformative");
    informative->setWordWrap(true);
    informative->setTextFormat(Qt::PlainText);
    column->addWidget(informative);
  }
  for (std::size_t i = 0; i < request.textFields.size(); ++i) {
    auto* field = new QLineEdit(QString::fromStdString(request.textFields[i].initialValue), this);
    field->setObjectName(QString("AlertTextField%1").arg(i));
    field->setPlaceholderText(QString::fromStdString(request.textFields[i].placeholder));
    if (request.textFields[i].label.empty()) {
      column->addWidget(field);
    } else {
      auto* row = new QHBoxLayout;
      auto* label = new QLabel(QString::fromStdString(request.textFields[i].label), this);
      label->setObjectName(QString("AlertTextFieldLabel%1").arg(i));
      label->setMinimumWidth(70);
      // The buddy lets a mnemonic in the label, marked with an ampersand, move the focus to the
      // field.
      label->setBuddy(field);
      row->addWidget(label);
      row->addWidget(field, 1);
      column->addLayout(row);
    }
    // Kept in request order, because response returns the values by position.
    fields_.push_back(field);
  }
  if (request.checkBoxTitle) {
    checkBox_ = new QCheckBox(QString::fromStdString(*request.checkBoxTitle), this);
    checkBox_->setObjectName("AlertCheckBox");
    checkBox_->setChecked(request.checkBoxInitiallyOn);
    column->addWidget(checkBox_);
  }

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  const auto titles = request.shownButtons();
  // Sized beforehand because the loop fills it from the last index down; buttons_[k] stays the
  // button of titles[k] although the layout runs the other way.
  buttons_.resize(titles.size());
  // The first button sits rightmost, as the platform's alerts put it.
  for (std::size_t k = titles.size(); k-- > 0;) {
    auto* button = new QPushButton(QString::fromStdString(titles[k]), this);
    button->setObjectName(QString("AlertButton%1").arg(k));
    // Buttons in a QDialog are auto-default, so a focused one would take Return away from the
    // default button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, k] { answer(k); });
    row->addWidget(button);
    buttons_[k] = button;
    // Matches the exact title. As k counts down, the lowest index wins if the title occurs twice.
    if (titles[k] == "Cancel") cancelIndex_ = k;
  }
  // Needs at least one title from shownButtons, as front() on an empty vector is undefined.
  buttons_.front()->setDefault(true);
  column->addLayout(row);
  if (!fields_.empty()) fields_.front()->setFocus();
  else buttons_.front()->setFocus();

  // The title bar repeats the message: wide enough to show it whole beside
  // the window manager's buttons, as far as the screen allows.
  QFont titleFont = font();
  // Measured in bold, which usually runs wider than the regular face, so the estimate errs towards
  // a wider window.
  titleFont.setBold(true);
  int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + titleBarButtonsAllowance;
  if (const QScreen* shown = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    titleWidth = std::min(titleWidth, shown->availableGeometry().width() * 9 / 10);
  // The cap applies to the title alone: on a screen with 1920 available it stops at 1728, but
  // contents that need more still win.
  setMinimumWidth(std::max(minimumSizeHint().width(), titleWidth));
}

QPushButton* AlertDialog::button(std::size_t index) const {
  return index < buttons_.size() ? buttons_[index] : nullptr;
}

// The result code is the index plus one, which keeps 0 for an alert that ended without a button.
void AlertDialog::answer(std::size_t index) {
  chosen_ = index;
  done(static_cast<int>(index) + 1);
}

// QDialog sends Escape and the close button here. Refusal is tested first so that a quit is never
// recorded as a choice. With several buttons and no "Cancel" nothing is called, and the alert
// stays open.
void AlertDialog::reject() {
  if (alertsRefused()) refuse();
  else if (cancelIndex_) answer(*cancelIndex_);
  // A lone button is the only answer there is: closing the alert gives it.
  else if (buttons_.size() == 1) answer(0);
}

void AlertDialog::refuse() {
  refused_ = true;
  done(0);
}

// Before a button is chosen chosen_ is 0, so an unfinished alert reports its first button unless
// alerts are refused.
AlertResponse AlertDialog::response() const {
  // Ended without a button (refused, or its loop ended by the quit).
  if (refused_ || (result() == 0 && alertsRefused())) return refusedResponse(request_);
  AlertResponse response;
  response.buttonIndex = chosen_;
  response.checkBoxOn = checkBox_ != nullptr && checkBox_->isChecked();
  for (QLineEdit* field : fields_) response.textFieldValues.push_back(field->text().toStdString());
  return response;
}

}  // namespace platform
