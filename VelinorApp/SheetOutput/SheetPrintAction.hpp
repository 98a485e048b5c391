#pragma once
// The print action's decisions and texts, without Qt: the blank-sheet alert,
// the trace lines, the driver colour settings of a print and the status line
// after the job went to the printer.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"
#include "VelinorApp/SheetRendering/SheetRenderProbe.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintPanelPresenter.hpp"

namespace app::SheetPrintAction {

// "printSheet: 16-bit raster is 0.09 GB"
std::string rasterSizeLine(const SheetLayout& layout);

// 100 × the fraction, rounded half away from zero.
long blackPercent(double fraction);
// The critical alert for a partly black render: "Cancel" first, then
// "Print Anyway".
platform::AlertRequest blankSheetAlert(const SheetRenderProbe& probe);
inline constexpr int printAnywayButton = 1;

// The driver colour settings of the print, in their fixed order, on the
// ticket's own printer.
void applyDriverColorSettings(const SheetLayout& layout, platform::PrintInfo& info);
// Whether the application manages colour for this pixel colour mode.
bool applicationManagesColor(PixelColorMode mode);
// The black-and-white flag the colour-matching mode is written with.
bool blackAndWhite(const SheetLayout& layout);

// "print geometry: layout …" and whether the ticket's paper differs from the
// layout's by more than a point.
std::string geometryLine(const SheetLayout& layout, const platform::PrintInfo& ticket);
bool ticketDisagrees(const SheetLayout& layout, const platform::PrintInfo& ticket);
inline constexpr const char* ticketDisagreesLine =
    "print geometry: TICKET PAPER DISAGREES WITH THE LAYOUT — the sheet was composed for one page size and is being "
    "printed onto another";

// The PDF diagnostic's line; error tells its level.
struct LogLine {
  std::string text;
  bool error = false;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};
LogLine pdfDiagnosticLine(std::size_t pdfBytes, double renderFraction, const std::optional<SheetRenderProbe>& pdfProbe);

// Paper size, orientation and preview; no preview when the application
// manages colour through its own profile.
std::set<platform::PrintPanelOption> printPanelOptions(PixelColorMode mode);

// The status line once the print system took the job.
std::string sentToStatus(const std::string& printer);
// The status line once the print system refused or ended the job unprinted.
std::string printFailedStatus(const std::string& printer, const std::string& reason);
// The status line while the sheet is written and handed to the server.
std::string sendingStatus(const std::string& printer, double fraction);
// A job the server stopped: not failed, it waits to be restarted, with its
// printer enabled again first when that is stopped too. A job waiting on a
// stopped printer prints once the printer is enabled.
std::string stoppedStatus(const std::string& printer, const PrintRequestStop& stop);

// Why the sheet is not sent onto the paper the print panel chose: none when
// it is the sheet's own paper, as oriented, within a point. A sheet is
// composed for its paper; on another one it would be stretched or cut off.
// sheetTicket names the sheet's paper (the ticket the panel opened with).
std::optional<std::string> paperRefusal(const SheetLayout& layout, const platform::PrintInfo& sheetTicket,
                                        const platform::PrintInfo& chosen);

// Why the sheet is not sent with the RIP curve its ticket names: none when
// the ticket names none ("-" or blank), or when the queue's PPD offers it or
// lists no curves. The driver would print with its own default curve and the
// history name a curve that was never used.
std::optional<std::string> curveRefusal(const platform::PrintInfo& chosen);

// The "[SheetLayout] media/quality missing …" line, or none when the record
// has both.
std::optional<std::string> missingMediaQualityLine(const std::optional<std::string>& mediaName,
                                                   const std::optional<std::string>& quality,
                                                   const platform::PrintInfo& info);

}  // namespace app::SheetPrintAction
