/*
 * Writes tonal edits out as new TIFF files and decides whether a layout may close. The single
 * export and the folder export both end in writeEditedCopy, which renders the tile and picks gray
 * or RGB. confirmClose collects the images with edits and passes them to saveEditedCopies, whose
 * answer becomes its own, so a cancelled or partly failed save keeps the window open.
 * ImageEditSession covers the editing before that and folds all changes of one editor into one
 * undo step.
 */
#include "VelinorApp/SheetLayout/SheetEditedCopies.hpp"

#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "platform/core/Numbers.hpp"

namespace app::SheetEditedCopies {

std::filesystem::path target(const std::filesystem::path& folder, const std::filesystem::path& source) {
  const std::string base = source.stem().string();
  std::filesystem::path candidate = folder / (base + "-edited.tif");
  std::error_code error;
  // exists() follows links and answers false for one whose target is gone, so is_symlink() is
  // asked as well to keep that name from being taken. The error_code overloads do not throw; a
  // path that cannot be examined counts as free.
  for (int n = 2; std::filesystem::exists(candidate, error) || std::filesystem::is_symlink(candidate, error); ++n)
    candidate = folder / (base + "-edited-" + platform::formatC("%d", n) + ".tif");
  return candidate;
}

bool writeEditedCopy(const SheetRenderer& renderer, const SheetDocument& document, const PlacedImage& image,
                     const std::filesystem::path& url) {
  const SheetDocument copy = document;
  const auto tile = renderer.renderTile(image, copy);
  if (!tile) return false;
  const NegativeExporter exporter;
  if (copy.layout.isColorPositive()) {
    const auto pixels = exporter.renderRGB(*tile, 16);
    return pixels && exporter.write(*pixels, url, NegativeFileFormat::tiff16);
  }
  return exporter.exportImage(*tile, url, NegativeFileFormat::tiff16);
}

bool saveEditedCopies(const SheetRenderer& renderer, const SheetDocument& document,
                      const std::vector<PlacedImage>& images, platform::AlertPresenter& alerts,
                      platform::FilePanelPresenter& panels) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::chooseFolder;
  request.title = "Choose a Folder for the Edited Copies";
  request.prompt = "Save Copies";
  request.canCreateDirectories = true;
  const auto response = panels.runModal(request);
  if (!response.confirmed || response.paths.empty()) return false;
  std::vector<std::string> failed;
  // The target is chosen just before each write, not for all images up front. Two sources called
  // scan.tif from different folders thus become scan-edited.tif and scan-edited-2.tif, because the
  // second search finds the first file. A failure does not stop the remaining copies.
  for (const auto& image : images)
    if (!writeEditedCopy(renderer, document, image, target(response.paths.front(), image.sourceURL)))
      failed.push_back(image.sourceURL.filename().string());
  if (failed.empty()) return true;
  std::string names;
  for (std::size_t i = 0; i < failed.size(); ++i) names += (i ? ", " : "") + failed[i];
  platform::AlertRequest alert;
  alert.messageText = "Some copies were not saved";
  alert.informativeText = "Failed: " + names + "\n\nThe layout stays open so the edits are not lost.";
  alerts.runModal(alert);
  return false;
}

// The chosen path is used as it is, without the numbering of target(). Cancelling ends quietly,
// unlike a failed write.
void exportTile(const SheetRenderer& renderer, const SheetDocument& document, const PlacedImage& image,
                platform::AlertPresenter& alerts, platform::FilePanelPresenter& panels) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.title = "Export Edited Copy";
  request.allowedTypes = {"tiff", "tif"};
  request.suggestedName = image.sourceURL.stem().string() + "-edited.tif";
  const auto response = panels.runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  const auto& url = response.paths.front();
  if (writeEditedCopy(renderer, document, image, url)) return;
  platform::AlertRequest alert;
  alert.messageText = "Export failed";
  alert.informativeText = "Could not write " + url.filename().string() + ".";
  alerts.runModal(alert);
}

bool confirmClose(const SheetRenderer& renderer, const SheetDocument& document, platform::AlertPresenter& alerts,
                  platform::FilePanelPresenter& panels) {
  if (document.images.empty()) return true;
  std::vector<PlacedImage> edited;
  // Only images whose edits change something count, so a sheet of untouched images gets the
  // shorter question.
  for (const auto& image : document.images)
    if (!image.edits.isIdentity()) edited.push_back(image);
  platform::AlertRequest alert;
  alert.style = platform::AlertStyle::warning;
  if (edited.empty()) {
    alert.messageText = "Close this layout?";
    alert.informativeText = "The sheet arrangement will be discarded. Printed jobs are already recorded in Print History.";
    alert.buttons = {"Close", "Cancel"};
    return alerts.runModal(alert).buttonIndex == 0;
  }
  if (edited.size() == 1) {
    alert.messageText = "Save a copy of your edited image?";
    alert.buttons = {"Save Edited Copy…", "Discard Edits and Close", "Cancel"};
  } else {
    alert.messageText = "Save copies of your " + platform::formatC("%d", static_cast<int>(edited.size())) +
                        " edited images?";
    alert.buttons = {"Save Edited Copies…", "Discard Edits and Close", "Cancel"};
  }
  alert.informativeText =
      "The tonal edits exist only in this layout — the original files are never altered. Save edited copies as new "
      "files now, or the edits are discarded with the sheet.";
  // The index follows the order of the button titles above, so reordering them means reordering
  // these cases. Any other index keeps the window open.
  switch (alerts.runModal(alert).buttonIndex) {
    case 0: return saveEditedCopies(renderer, document, edited, alerts, panels);
    case 1: return true;
    default: return false;
  }
}

}  // namespace app::SheetEditedCopies

namespace app {

// The images, selection and anchor are copied here, so the session has to be made before the
// editor's first change; undo returns to this state.
ImageEditSession::ImageEditSession(const SheetViewModel& view, UUID imageID)
    : imageID_(imageID), snapshot_(view.document().images), selection_(view.selectedIDs()), anchor_(view.anchorID()) {}

bool ImageEditSession::applyEdits(SheetViewModel& view, const ImageEdits& edits) {
  // The flag is read right after mutateDocument, which therefore has to run the lambda before it
  // returns.
  bool found = false;
  view.mutateDocument([&](SheetDocument& d) {
    for (auto& image : d.images)
      if (image.id() == imageID_) {
        image.edits = edits;
        found = true;
      }
  });
  if (!found) return false;
  // Later changes only write the edits. After ten slider moves one undo step still leads back to
  // the state before the first.
  if (!registered_) {
    registered_ = true;
    view.registerSnapshotUndo("Edit Image", snapshot_, selection_, anchor_);
  }
  return true;
}

}  // namespace app
