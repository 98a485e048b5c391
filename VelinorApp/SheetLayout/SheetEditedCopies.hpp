#pragma once
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/core/Presenters.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace app {

// The tonal edits live only in the sheet; these are the ways out of it:
// an edited copy of one tile, copies of many into a folder, and the question
// asked before a layout with edits closes.
namespace SheetEditedCopies {

// "<name>-edited.tif" in the folder, or "-edited-2.tif", "-edited-3.tif", …
// when taken; never an existing file.
std::filesystem::path target(const std::filesystem::path& folder, const std::filesystem::path& source);
// The tile as it prints (the negative in negativeFilm output): 16-bit RGB
// TIFF for a colour positive, else 16-bit gray. Runs on the calling thread.
bool writeEditedCopy(const SheetRenderer& renderer, const SheetDocument& document, const PlacedImage& image,
                     const std::filesystem::path& url);
// Asks for a folder and writes every copy; false when cancelled or any failed
// (a warning then names them).
bool saveEditedCopies(const SheetRenderer& renderer, const SheetDocument& document,
                      const std::vector<PlacedImage>& images, platform::AlertPresenter& alerts,
                      platform::FilePanelPresenter& panels);
// Asks for the anchor image's copy and writes it; a failure is reported.
void exportTile(const SheetRenderer& renderer, const SheetDocument& document, const PlacedImage& image,
                platform::AlertPresenter& alerts, platform::FilePanelPresenter& panels);
// True when the window may close.
bool confirmClose(const SheetRenderer& renderer, const SheetDocument& document, platform::AlertPresenter& alerts,
                  platform::FilePanelPresenter& panels);

}  // namespace SheetEditedCopies

// One open image editor's link to the sheet: every change of its edits is
// written into the image, and only the first registers the "Edit Image" step.
class ImageEditSession {
 public:
  ImageEditSession(const SheetViewModel& view, UUID imageID);
  const UUID& imageID() const { return imageID_; }
  // False when the image left the sheet.
  bool applyEdits(SheetViewModel& view, const ImageEdits& edits);

 private:
  UUID imageID_;
  std::vector<PlacedImage> snapshot_;
  std::set<UUID> selection_;
  std::optional<UUID> anchor_;
  bool registered_ = false;
};

}  // namespace app
