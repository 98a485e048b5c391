/*
 * Turns a target file into a print operation and runs its panel. The file is rendered to a raster,
 * sized in points from its resolution and given to a view that the operation prints. With a
 * sender, a second copy of the raster goes to a callback on the operation instead. The view and
 * the operation refer to each other, so the completion callback also serves to keep the view
 * alive.
 */
#include "VelinorApp/SheetRendering/ui/UnmanagedTargetPrint.hpp"

#include <QApplication>

#include <memory>

#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"
#include "platform/ui/PrintOperation.hpp"

namespace app {

bool printUnmanagedTarget(const std::filesystem::path& file, QWidget* window, platform::PrintPanelPresenter& presenter,
                          platform::PrintInfo base,
                          std::function<void(bool success, const platform::PrintInfo& info, const std::string& error)>
                              didRun,
                          DeviceValuesSender sender, std::function<void(const platform::PrintInfo&)> sending) {
  std::optional<platform::Bitmap> raster;
  // A wrong file type, a failed load and a failed render all leave raster empty and end in the
  // same beep.
  if (isTargetFileType(file))
    if (const auto image = loadUnmanagedImage(file)) raster = renderUnmanaged(*image);
  if (!raster) {
    QApplication::beep();
    return false;
  }
  const TargetDPI dpi = targetDPI(file);
  // Pixels over dots per inch give inches, and 72 points make an inch: 3000 pixels at 300 dpi are
  // 720 points.
  const platform::PrintRect frame{0, 0, raster->width / dpi.x * 72, raster->height / dpi.y * 72};
  std::shared_ptr<const platform::Bitmap> values;
  // Copied before the raster is moved into the view below, and only when a sender will need it.
  if (sender) values = std::make_shared<const platform::Bitmap>(*raster);
  auto view = std::make_shared<UnmanagedImagePrintView>(std::move(*raster), frame);
  configureUnmanagedPrintInfo(base);
  auto operation = std::make_shared<platform::PrintOperation>(*view, std::move(base), file.filename().string());
  operation->panelOptions() = {platform::PrintPanelOption::paperSize, platform::PrintPanelOption::orientation};
  view->attach(operation.get());
  // The place is computed when the job is sent, so it follows the paper in the info passed then: a
  // frame 720 wide on paper 842 wide starts at x 61.
  if (sender)
    operation->sender = [values, frame, title = operation->jobTitle(),
                         sender = std::move(sender)](const platform::PrintInfo& info) {
      // At its own size, centred on the paper as the print info asks.
      const platform::PrintRect place{(info.paperSize.width - frame.width) / 2,
                                      (info.paperSize.height - frame.height) / 2, frame.width, frame.height};
      return sender(*values, place, info, title);
    };
  operation->sending = std::move(sending);
  // The view lives as long as the operation's run.
  std::weak_ptr<platform::PrintOperation> weak = operation;
  // The callback holds the view strongly but the operation weakly, so it does not itself keep the
  // operation alive.
  platform::PrintOperation::runModal(operation, window, presenter,
                                     [view, weak, didRun = std::move(didRun)](bool success) {
                                       auto operation = weak.lock();
                                       if (didRun && operation)
                                         didRun(success, operation->printInfo(), operation->error());
                                     });
  // True says that the panel was run, not that the job succeeded; that result goes to didRun.
  return true;
}

}  // namespace app
