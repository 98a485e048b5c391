/*
 * Signals before the menu opens and after it has closed, around QComboBox's own handling.
 */
#include "VelinorApp/SheetLayout/ui/NotifyingPopUpButton.hpp"

namespace app {

void NotifyingPopUpButton::showPopup() {
  emit menuWillOpen();
  QComboBox::showPopup();
}

void NotifyingPopUpButton::hidePopup() {
  QComboBox::hidePopup();
  emit menuDidClose();
}

}  // namespace app
