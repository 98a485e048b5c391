#include "VelinorApp/SheetRendering/ui/UnmanagedTargetPrint.hpp"

#include <QApplication>

#include <memory>

#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"
#include "platform/ui/PrintOperation.hpp"

namespace app {

bool printUnmanagedTarget(const std::filesystem::path& file, QWidget* window, platform::PrintPanelPresenter& presenter,
                          platform::PrintInfo base, std::function<void(bool success)> didRun) {
  std::optional<platform::Bitmap> raster;
  if (isTargetFileType(file))
    if (const auto image = loadUnmanagedImage(file)) raster = renderUnmanaged(*image);
  if (!raster) {
    QApplication::beep();
    return false;
  }
  const TargetDPI dpi = targetDPI(file);
  const platform::PrintRect frame{0, 0, raster->width / dpi.x * 72, raster->height / dpi.y * 72};
  auto view = std::make_shared<UnmanagedImagePrintView>(std::move(*raster), frame);
  configureUnmanagedPrintInfo(base);
  auto operation = std::make_shared<platform::PrintOperation>(*view, std::move(base), file.filename().string());
  operation->panelOptions() = {platform::PrintPanelOption::paperSize, platform::PrintPanelOption::orientation};
  view->attach(operation.get());
  // The view lives as long as the operation's run.
  platform::PrintOperation::runModal(operation, window, presenter, [view, didRun = std::move(didRun)](bool success) {
    if (didRun) didRun(success);
  });
  return true;
}

}  // namespace app
