#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/SheetRendering/SheetLayoutVLNDomain.hpp"
#include "VelinorApp/SheetRendering/ui/SheetLayoutDomainInstall.hpp"

namespace app {

void SheetLayoutViewController::showAnchorProfileMenu(QWidget* sender) {
  const auto anchor = sheetView_->model().anchorID();
  SheetLayoutVLNDomain* domain = sheetLayoutVLNDomain(*this);
  if (!anchor || !domain) return;
  domain->showProfileMenu(*anchor, sender ? std::any(sender) : std::any());
}

}  // namespace app
