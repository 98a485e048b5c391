/*
 * Turns queued sheets into printer jobs or PDF files without showing print panels. install()
 * connects both routes: the worker gets a render step followed by spool(), and the render pool
 * gets writePDF(), which renders and draws in one call. Each route handles unmanaged device colour
 * separately, so that its values are not colour converted or smoothed. Failures in spool() and
 * writeSheetPDF() that are checked for come back as false.
 */
#include "VelinorApp/PrintQueue/ui/QueuedSheetPrinting.hpp"

#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/PrintQueue/QueuedSheetOutput.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"
#include "platform/ui/PrintOperation.hpp"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <exception>

namespace app {

namespace fs = std::filesystem;

bool QueuedSheetPrinting::spool(const std::shared_ptr<const SheetRaster>& sheet, const SheetDocument& document,
                                const platform::PrintInfo& ticket, const std::string& title) {
  if (!sheet) return false;
  // The ticket is const and is prepared on a copy; the view and the operation below both use that
  // copy, so they agree on the paper size.
  platform::PrintInfo info = ticket;
  QueuedSheetOutput::preparePrintInfo(info, document);
  const auto mode = document.layout.pixelColorMode;
  std::unique_ptr<RasterPrintView> view;
  try {
    // The unmanaged view is given all rows in one read, whereas the other view receives the sheet
    // itself. A read error thrown while building either is logged and ends the job as false.
    if (mode == PixelColorMode::unmanagedDeviceRGB)
      view = std::make_unique<UnmanagedImagePrintView>(sheet->readRows(0, sheet->height()),
                                                       platform::PrintRect{0, 0, info.paperSize.width,
                                                                           info.paperSize.height});
    else
      view = SheetPrintView::make(sheet, info.paperSize, mode);
  } catch (const std::exception& error) {
    sheetOutputLog().error(std::string("queued sheet could not be read \xE2\x80\x94 ") + error.what());
    return false;
  }
  if (!view) return false;
  resetSheetPrintDrawCounter();
  platform::PrintOperation operation(*view, info, title);
  // The view points at a local operation while it runs and is detached before that operation is
  // destroyed. The view is declared earlier and so outlives it.
  view->attach(&operation);
  const bool printed = operation.runWithoutPanels();
  view->attach(nullptr);
  if (!printed) sheetOutputLog().error("queued sheet not spooled \xE2\x80\x94 " + operation.error());
  return printed;
}

bool QueuedSheetPrinting::writePDF(const SheetDocument& document, const platform::PrintInfo& ticket,
                                   const fs::path& pdf) {
  const auto sheet = QueuedSheetOutput::render(document, ticket);
  return writeSheetPDF(sheet, document.layout.pixelColorMode, ticket.paperSize, pdf);
}

bool QueuedSheetPrinting::writeSheetPDF(const std::shared_ptr<const SheetRaster>& sheet, PixelColorMode mode,
                                        platform::PrintSize paper, const fs::path& pdf) {
  // Written as a negated test so that a NaN size is refused along with zero and negative ones.
  if (!sheet || !(paper.width > 0 && paper.height > 0)) return false;
  const bool unmanaged = mode == PixelColorMode::unmanagedDeviceRGB;
  QPdfWriter writer(QString::fromStdString(pdf.string()));
  writer.setResolution(72);  // painter units are points
  // ExactMatch stops Qt from snapping to a nearby standard size. Portrait leaves width and height
  // as given, so an 842 by 595 sheet stays wide.
  writer.setPageLayout(QPageLayout(QPageSize(QSizeF(paper.width, paper.height), QPageSize::Point, QString(),
                                             QPageSize::ExactMatch),
                                   QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  // Device values of a calibration sheet must reach the RIP untouched.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !unmanaged);
  const bool tagged = !unmanaged && printsTaggedSRGB(sheet->format(), mode);
  const platform::PrintRect page{0, 0, paper.width, paper.height};
  const int drawn = blitBanded(painter, sheet->width(), sheet->height(), rasterBandReader(sheet, tagged),
                               printBandRows, page, paper.height);
  // Ending the painter completes the PDF, so it comes before the file check.
  const bool finished = painter.end();
  // The band plan uses the same arguments as the drawing call, so the counts can be compared: 3
  // bands drawn out of 4 planned is a failure, even if a file exists. The error_code overload
  // makes a failed lookup return false instead of throwing.
  const auto bands = bandPlan(sheet->width(), sheet->height(), printBandRows, page).size();
  std::error_code error;
  return finished && drawn == static_cast<int>(bands) && fs::is_regular_file(pdf, error);
}

void QueuedSheetPrinting::install() {
  installInto(PrintQueueWorker::shared());
  PrintRenderPool::setRenderPDF(&writePDF);
}

// The worker carries the raster as shared_ptr<void>, which cannot hold a const object, so const is
// cast away here and restored in the second callback. That cast is unchecked: the second callback
// must be given just what the first returned. A null raster passes through and spool() refuses it.
void QueuedSheetPrinting::installInto(PrintQueueWorker& worker) {
  worker.setSheetOutput(
      [](const SheetDocument& document, const platform::PrintInfo& ticket) -> std::shared_ptr<void> {
        return std::const_pointer_cast<SheetRaster>(QueuedSheetOutput::render(document, ticket));
      },
      [](const std::shared_ptr<void>& sheet, const SheetDocument& document, const platform::PrintInfo& ticket,
         const std::string& title) {
        return spool(std::static_pointer_cast<const SheetRaster>(sheet), document, ticket, title);
      });
}

}  // namespace app
