#pragma once
// The print side of a queued sheet that has no ready RIP stream: spooled
// through the print layer without panels, or drawn into the one-page PDF the
// render pool hands to the RIP pipeline.
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/print/PrintInfo.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace app {

class PrintQueueWorker;

class QueuedSheetPrinting {
 public:
  QueuedSheetPrinting() = delete;

  // Prints the rendered sheet as one page onto the ticket's printer, no
  // panels, on this thread; false when the print system refused it.
  static bool spool(const std::shared_ptr<const SheetRaster>& sheet, const SheetDocument& document,
                    const platform::PrintInfo& ticket, const std::string& title);

  // Renders the sheet and writes it as a one-page PDF whose page is the
  // ticket's paper, drawn in bands of 2048 rows; false when either fails
  // (a partial file may be left for the caller to remove).
  static bool writePDF(const SheetDocument& document, const platform::PrintInfo& ticket,
                       const std::filesystem::path& pdf);
  // The PDF of a rendered sheet; false when a band cannot be read, since a
  // band left out would print as a white stripe.
  static bool writeSheetPDF(const std::shared_ptr<const SheetRaster>& sheet, PixelColorMode mode,
                            platform::PrintSize paper, const std::filesystem::path& pdf);

  // Gives the shared queue worker and render pool the normal way of
  // printing. Main thread, before the queue first starts.
  static void install();
  static void installInto(PrintQueueWorker& worker);
};

}  // namespace app
