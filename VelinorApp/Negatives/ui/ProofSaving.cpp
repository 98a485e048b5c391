/*
 * Supplies the opening, rendering and saving steps behind a proof preview. The opening functions
 * give an OpenedImage only when both the image and a picture of it exist. Saving goes from the
 * panel's answer to a worker queue, which renders and writes, and then back to the main queue with
 * the result.
 */
#include "VelinorApp/Negatives/ui/ProofSaving.hpp"

#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/Negatives/DigitalNegativeModel.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Error.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/Sheets.hpp"

#include <memory>

namespace app {

std::optional<OpenedImage> chooseOpenedImage(const CurveFilesServices& services) {
  const auto chosen = chooseImageFile(services);
  if (!chosen || !chosen->image) return std::nullopt;
  QImage picture = previewPicture(*chosen->image);
  if (picture.isNull()) return std::nullopt;
  return OpenedImage{std::move(picture), *chosen->image, chosen->url};
}

// Accepts a drop only if the notification was sent by this very view. The path is optional, so an
// image dropped without a file still opens, just with no url.
std::optional<OpenedImage> droppedImage(const platform::Notification& notification, ColorPreviewImageView* view) {
  auto* const* sender = std::any_cast<ColorPreviewImageView*>(&notification.object);
  if (!sender || *sender != view || !view->hasImage() || !view->droppedCIImage) return std::nullopt;
  std::optional<std::filesystem::path> url;
  if (view->droppedFilePath) url = std::filesystem::path(*view->droppedFilePath);
  return OpenedImage{view->image(), *view->droppedCIImage, url};
}

// A null QImage stands for each way this can fail: an infinite extent, an empty one or a render
// error. Callers test isNull().
QImage renderedPicture(const platform::Image& image) {
  const platform::Rect extent = image.extent();
  if (extent.isInfinite() || extent.isEmpty()) return {};
  try {
    return platform::BitmapImage::take(
        platform::ImageContext(platform::WorkingSpace::sRGB).render(image, platform::PixelFormat::rgba8));
  } catch (const platform::Error&) {
    return {};
  }
}

// Runs work on a background queue and done on the main queue, where it may touch widgets. A
// standard exception counts as a failed write, so done is still called.
void writeInBackground(std::function<bool()> work, std::function<void(bool)> done) {
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([work = std::move(work), done = std::move(done)] {
        bool written = false;
        try {
          written = work();
        } catch (const std::exception&) {
          written = false;
        }
        platform::mainQueue().async([done, written] { done(written); });
      });
}

void beginProofSavePanel(platform::FilePanelPresenter& panels, const platform::FilePanelRequest& request,
                         QWidget* window, const platform::Image& image,
                         std::function<void(bool, const std::filesystem::path&)> done, std::function<void(bool)> busy) {
  // Shared because the panel's callbacks outlive this function. It starts as false, so a user who
  // never touches the type choice gets TIFF; index 1 is JPEG by its place in typeChoices.
  auto jpeg = std::make_shared<bool>(false);
  platform::FilePanelExtras extras;
  extras.typeChoices = {{"TIFF", {"tiff", "tif"}}, {"JPEG", {"jpg", "jpeg"}}};
  extras.onTypeChoice = [jpeg](int index) { *jpeg = index == 1; };
  platform::Sheets::beginPanel(panels, request, window, [jpeg, image, done, busy](platform::FilePanelResponse r) {
    // Cancelling calls neither busy nor done, so the caller's state stays as it was.
    if (!r.confirmed || r.paths.empty()) return;
    const auto file = r.paths.front();
    // Copied by value, so the worker does not share the flag with the panel.
    const bool asJPEG = *jpeg;
    busy(true);
    writeInBackground(
        [image, file, asJPEG] {
          const auto bitmap = NegativeExporter().renderRGB(image, 8);
          // No bitmap counts as a failed write, just like a false result from writeProofImage.
          return bitmap && writeProofImage(*bitmap, file, asJPEG);
        },
        [done, busy, file](bool written) {
          // Ends the busy state before done, which may put up an alert.
          busy(false);
          done(written, file);
        });
  }, std::move(extras));
}

void showCouldNotSave(platform::AlertPresenter& alerts, QWidget* window, const std::filesystem::path& file) {
  platform::AlertRequest request;
  request.messageText = couldNotSaveMessage;
  // Names the file without its folder.
  request.informativeText = couldNotSaveInformative(file.filename().string());
  request.style = platform::AlertStyle::warning;
  platform::Sheets::beginAlert(alerts, request, window, {});
}

}  // namespace app
