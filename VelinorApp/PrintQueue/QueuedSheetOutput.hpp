#pragma once
// The sheet of a queued job, printed the normal way: rendered at 720 ppi by a
// renderer and cache of its own, and the job's ticket made ready for the
// print view. Shared by the queue worker's spool and the render pool's PDF.
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/print/PrintInfo.hpp"

#include <memory>
#include <optional>

namespace app {

class QueuedSheetOutput {
 public:
  QueuedSheetOutput() = delete;

  // The whole sheet at 720 ppi, 16 bits when the layout asks for them, with
  // the ticket's print conditions as caption; null when it cannot be
  // rendered. The raster lives in a private temporary file, so it outlives
  // the calling queue and is read back in bands. Blocks; never throws.
  static std::shared_ptr<const SheetRaster> render(const SheetDocument& document, const platform::PrintInfo& ticket);

  // The ticket set up for the sheet print view (margins from the imageable
  // area, scale 1, clipped, not centred), then the driver colour steps:
  // colour matching, black-and-white, calibration mode, bit depth. The
  // rebuilt sheet carries none of the driver choices, so each step follows
  // what the ticket itself selects; a calibration sheet prints with neither
  // black-and-white nor 16 bits.
  static void preparePrintInfo(platform::PrintInfo& info, const SheetDocument& document);

  // Whether the ticket selects the printer's 16-bit mode; none when the
  // printer has no such option or the ticket does not say.
  static std::optional<bool> ticketSelectsSixteenBits(const platform::PrintInfo& info);
};

}  // namespace app
