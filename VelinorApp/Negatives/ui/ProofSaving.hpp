#pragma once
// What the negative and preview windows share: taking an opened or dropped
// image, rendering a recipe for the screen, writing full-size files on a
// worker, the TIFF/JPEG save panel of proofs and the failed-write alert.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/Image.hpp"

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace app {

class ColorPreviewImageView;

struct OpenedImage {
  QImage picture;  // for showing
  platform::Image image;
  std::optional<std::filesystem::path> url;
};
// "Open an image file"; none when cancelled or unreadable.
std::optional<OpenedImage> chooseOpenedImage(const CurveFilesServices& services);
// A "DidDragImage" from `view` that holds a readable image; none otherwise
// (another window's view, an unreadable file).
std::optional<OpenedImage> droppedImage(const platform::Notification& notification, ColorPreviewImageView* view);

// The recipe rendered in sRGB as RGBA8; null when it renders nothing.
QImage renderedPicture(const platform::Image& image);

// Runs `work` on the user-initiated global queue, then `done` with its
// result on the main queue.
void writeInBackground(std::function<bool()> work, std::function<void(bool)> done);

// The save panel of a proof or preview ("TIFF" or "JPEG" as its format
// choice). On OK the image is rendered at full size (8-bit sRGB) and written
// on a worker: `busy` is told true then and false before `done` runs.
void beginProofSavePanel(platform::FilePanelPresenter& panels, const platform::FilePanelRequest& request,
                         QWidget* window, const platform::Image& image,
                         std::function<void(bool written, const std::filesystem::path& file)> done,
                         std::function<void(bool)> busy);

// "Could Not Save" with "<name> could not be written.", window-modal.
void showCouldNotSave(platform::AlertPresenter& alerts, QWidget* window, const std::filesystem::path& file);

}  // namespace app
