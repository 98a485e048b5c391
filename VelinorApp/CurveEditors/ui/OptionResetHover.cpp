/*
 * Remembers the modifiers the monitor reports and swaps the button's text from an event filter,
 * which passes the events on to the button.
 */
#include "VelinorApp/CurveEditors/ui/OptionResetHover.hpp"

#include "platform/ui/ModifierFlagsMonitor.hpp"

#include <QEvent>
#include <QPushButton>

namespace app {

OptionResetHover::OptionResetHover(QPushButton* button, std::function<bool()> allowed)
    : QObject(button), defaultTitle(button->text()), button_(button), allowed_(std::move(allowed)) {
  // The monitor dies with this object, which dies with the button.
  monitor_ = std::make_unique<platform::ModifierFlagsMonitor>(
      [this](Qt::KeyboardModifiers modifiers) { modifiers_ = modifiers; });
  button->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete ModifierFlagsMonitor to delete it.
OptionResetHover::~OptionResetHover() = default;

bool OptionResetHover::showsReset() const { return button_ && button_->text() == resetTitle; }

bool OptionResetHover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == button_) {
    // Uses the last reported state; before a first report, no modifier counts as held.
    if (event->type() == QEvent::Enter && (modifiers_ & platform::optionModifier) && (!allowed_ || allowed_()))
      button_->setText(resetTitle);
    else if (event->type() == QEvent::Leave)
      button_->setText(defaultTitle);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app
