#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/SheetOutput/ProfileFiles.hpp"

namespace app {

std::set<std::string> SheetLayoutViewController::handledExtensions() const { return ProfileFiles::handledExtensions(); }

bool SheetLayoutViewController::openFile(const std::filesystem::path& file) {
  loadViewIfNeeded();
  if (ProfileFiles::imageExtensions().contains(ProfileFiles::extension(file))) {
    sheetView_->model().addImages({file}, true);
    return true;
  }
  return openExternalFile(file, sheetView_->model().anchorID());
}

bool SheetLayoutViewController::openExternalFile(const std::filesystem::path& file,
                                                 const std::optional<UUID>& imageID) {
  loadViewIfNeeded();
  const auto domain = integrationDomain();
  return domain && domain->openProfileFile(file, imageID);
}

}  // namespace app
