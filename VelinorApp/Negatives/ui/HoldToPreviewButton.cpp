#include "VelinorApp/Negatives/ui/HoldToPreviewButton.hpp"

#include <QMouseEvent>

namespace app {

// Qt tracks the press through separate events, so the release ends it.
void HoldToPreviewButton::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton && !held_) {
    held_ = true;
    if (onPressedChange) onPressedChange(true);
  }
  QPushButton::mousePressEvent(event);
}

void HoldToPreviewButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  if (held_ && event->button() == Qt::LeftButton) {
    held_ = false;
    if (onPressedChange) onPressedChange(false);
  }
}

}  // namespace app
