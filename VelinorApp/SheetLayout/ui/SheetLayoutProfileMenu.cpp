/*
 * Shows a profile menu for the anchored image through the integration domain; without an anchor or
 * a domain nothing happens.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

namespace app {

void SheetLayoutViewController::showAnchorProfileMenu(QWidget* sender) {
  const auto anchor = sheetView_->model().anchorID();
  const auto domain = integrationDomain();
  if (!anchor || !domain) return;
  domain->showProfileMenu(*anchor, sender ? std::any(sender) : std::any());
}

}  // namespace app
