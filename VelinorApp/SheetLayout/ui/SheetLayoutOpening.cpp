#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <QTimer>

#include <utility>

namespace app {

namespace {

platform::DispatchQueue& headerQueue() {
  static platform::DispatchQueue queue("velinor.layout.opened-headers", platform::QoS::userInitiated);
  return queue;
}

}  // namespace

std::set<std::string> SheetLayoutViewController::handledExtensions() const { return ProfileFiles::handledExtensions(); }

bool SheetLayoutViewController::openFile(const std::filesystem::path& file) {
  loadViewIfNeeded();
  if (ProfileFiles::imageExtensions().contains(ProfileFiles::extension(file))) {
    // Files handed to the application together (a launch, a hand-over, a
    // choice in the open panel) come one call each within one turn of the
    // event loop: they go onto the sheet as one add, as a drop does, so they
    // are tiled together and the table is filled once. Their headers are
    // read on a queue of their own first, so hundreds of them do not hold
    // the window; the queue keeps the adds in the order the files came.
    if (imagesToAdd_.empty())
      QTimer::singleShot(0, this, [this] {
        std::weak_ptr<SheetLayoutViewController*> weak = alive_;
        headerQueue().async([weak, files = std::exchange(imagesToAdd_, {})] {
          SheetViewModel::KnownHeaders headers;
          for (const auto& file : files) {
            // A quit waits for this queue before main returns: stop between files.
            if (platform::backgroundWorkEnding()) return;
            platform::workPoint("header read");
            headers[file] = SourceImageCache::headerInfo(file);
          }
          platform::mainQueue().async([weak, files, headers = std::move(headers)] {
            if (auto alive = weak.lock(); alive && *alive) (*alive)->sheetView_->model().addImages(files, true, headers);
          });
        });
      });
    imagesToAdd_.push_back(file);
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
