/*
 * Holds the decisions and texts around printing a sheet: what the ticket must say about colour,
 * whether the chosen paper and curve fit, and what the user and the log are told. The functions
 * keep no state between calls; they work from the layout, ticket or probe they are given and
 * return text, flags or an alert for the caller to act on. applyDriverColorSettings is the
 * exception, since it changes the ticket passed to it. The refusals return none when printing may
 * go on, otherwise the reason.
 */
#include "VelinorApp/SheetOutput/SheetPrintAction.hpp"

#include <algorithm>
#include <cmath>

#include "VelinorApp/SheetOutput/PrinterPaperChanges.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace app::SheetPrintAction {

using platform::formatC;

// The divisor is 1024 cubed, so the figure is in binary gigabytes: a raster of 1610612736 bytes
// reads 1.50 GB.
std::string rasterSizeLine(const SheetLayout& layout) {
  return formatC("printSheet: %d-bit raster is %.2f GB", layout.use16BitOutput ? 16 : 8,
                 static_cast<double>(layout.rasterByteCount()) / 1073741824.0);
}

// Rounds to the nearest whole percent, halves upward for these fractions: 0.125 gives 13.
long blackPercent(double fraction) { return std::lround(100 * fraction); }

// The probe decides the explanation: black that reaches the bottom edge is described as a render
// that ran out of room, with advice on how to get it through, while black elsewhere gets the
// general wording. Cancel comes first in the buttons, so their order matters to code that reads
// the answer by index.
platform::AlertRequest blankSheetAlert(const SheetRenderProbe& probe) {
  const std::string percent = std::to_string(blackPercent(probe.blackRowFraction));
  platform::AlertRequest alert;
  alert.style = platform::AlertStyle::critical;
  alert.messageText = "The rendered sheet is partly blank";
  if (probe.reachesBottomEdge())
    alert.informativeText = "About " + percent + "% of the page, reaching the bottom edge, came out solid black. " +
                            "The render ran out of room before it finished, which happens on very large " +
                            "sheets at high resolution. Try 8-bit output or a smaller sheet.";
  else
    alert.informativeText = "About " + percent + "% of the page came out solid black, which usually means the " +
                            "render did not complete.";
  alert.informativeText += "\n\nPrinting now would waste the paper.";
  alert.buttons = {"Cancel", "Print Anyway"};
  return alert;
}

// Unmanaged device values count here too, although the application converts nothing for them: in
// both modes the driver must not apply its own colour matching to the numbers it receives.
bool applicationManagesColor(PixelColorMode mode) {
  return mode == PixelColorMode::appManagedRGB || mode == PixelColorMode::unmanagedDeviceRGB;
}

// Unmanaged mode overrides the layout's black-and-white switch, because targets need their raw
// values to reach the printer without that driver mode.
bool blackAndWhite(const SheetLayout& layout) {
  return layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB && layout.advancedBlackAndWhite;
}

// Writes the four driver settings from one reading of the layout, so they cannot contradict each
// other. With unmanagedDeviceRGB and black-and-white, calibration and 16-bit all switched on, the
// calls receive managed true, black-and-white false, calibration true and 16-bit false. In the
// other modes calibration is false and the other switches count.
void applyDriverColorSettings(const SheetLayout& layout, platform::PrintInfo& info) {
  const bool unmanaged = layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB;
  const bool bw = blackAndWhite(layout);
  // A copy, because info is modified by the calls below while the printer's name is passed beside
  // it.
  const std::string printer = info.printerName;
  MediaPresetCapture::applyColorMatching(applicationManagesColor(layout.pixelColorMode), bw, info);
  MediaPresetCapture::applyAdvancedBlackAndWhite(bw, info, printer);
  MediaPresetCapture::applyCalibrationMode(unmanaged && layout.ripCalibration, info, printer);
  MediaPresetCapture::applyBitDepth(!unmanaged && layout.use16BitOutput, info, printer);
}

std::string geometryLine(const SheetLayout& layout, const platform::PrintInfo& ticket) {
  const auto& b = ticket.imageablePageBounds;
  return formatC("print geometry: layout %.1fx%.1f pt", layout.paperSize.width, layout.paperSize.height) +
         formatC(" | ticket paper %.1fx%.1f pt", ticket.paperSize.width, ticket.paperSize.height) +
         formatC(" | imageable %.1f,%.1f %.1fx%.1f", b.x, b.y, b.width, b.height) +
         formatC(" | scale %.2f", ticket.scalingFactor) + " | orientation " +
         (ticket.orientation == platform::PrintOrientation::landscape ? "landscape" : "portrait");
}

bool ticketDisagrees(const SheetLayout& layout, const platform::PrintInfo& ticket) {
  return std::abs(ticket.paperSize.width - layout.paperSize.width) > 1.0 ||
         std::abs(ticket.paperSize.height - layout.paperSize.height) > 1.0;
}

// The flag beside the text is true for the two outcomes that deserve attention: no measurement, or
// a PDF that turned black.
LogLine pdfDiagnosticLine(std::size_t pdfBytes, double renderFraction, const std::optional<SheetRenderProbe>& pdfProbe) {
  // The shift drops the fraction, so 3500000 bytes read as 3 MiB and anything below 1 MiB as 0.
  const std::string head = "print PDF: " + std::to_string(pdfBytes >> 20) + " MiB — ";
  if (!pdfProbe) return {head + "could not be rasterised for measurement", true};
  // The PDF is blamed only when the render itself was at or under the threshold. If the sheet was
  // already black before, the PDF merely repeats it and the plain line is used.
  if (renderFraction <= SheetRenderProbe::partlyBlackThreshold && pdfProbe->isPartlyBlack())
    return {"THE PRINT PDF IS BLACK WHERE THE SHEET WAS CLEAN — " + head + pdfProbe->description(), true};
  return {head + pdfProbe->description(), false};
}

std::set<platform::PrintPanelOption> printPanelOptions(PixelColorMode mode) {
  std::set<platform::PrintPanelOption> options{platform::PrintPanelOption::paperSize,
                                               platform::PrintPanelOption::orientation};
  // Sheets converted by the application get no preview in the panel; the other modes do.
  if (mode != PixelColorMode::appManagedRGB) options.insert(platform::PrintPanelOption::preview);
  return options;
}

std::string sentToStatus(const std::string& printer) {
  return "Sent to " + printer + " — the job is now in that printer's queue (your desktop's printer settings ▸ " +
         printer + " ▸ print queue), where it can be stopped";
}

std::string printFailedStatus(const std::string& printer, const std::string& reason) {
  return "Print failed on " + printer + ": " + reason;
}

std::string sendingStatus(const std::string& printer, double fraction) {
  // Clamping first keeps the text within 0% and 100%. The cast cuts off instead of rounding, so
  // 0.999 shows 99% and 100% waits until the fraction reaches 1.
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  return "Sending the sheet to " + printer + "… " + std::to_string(percent) + "%";
}

std::string stoppedStatus(const std::string& printer, const PrintRequestStop& stop) {
  const std::string head = "Stopped on " + printer + ": " + stop.why;
  // Enabling the printer does not restart a job the server stopped: the
  // server puts back to pending a job its printer stopped.
  if (!stop.jobStopped) return head + " — enable the printer and the job prints, or cancel it in its queue";
  if (stop.printerStopped) return head + " — enable the printer, then restart or cancel the job in its queue";
  return head + " — the printer is enabled; restart or cancel the job in its queue";
}

// Uses the same one-point tolerance as ticketDisagrees, so the two must change together; otherwise
// a paper could be reported as different and still be let through, or the reverse.
std::optional<std::string> paperRefusal(const SheetLayout& layout, const platform::PrintInfo& sheetTicket,
                                        const platform::PrintInfo& chosen) {
  if (std::abs(chosen.paperSize.width - layout.paperSize.width) <= 1.0 &&
      std::abs(chosen.paperSize.height - layout.paperSize.height) <= 1.0)
    return std::nullopt;
  // The message names the paper through a copy of the sheet's ticket carrying the layout's size,
  // so the text matches what was laid out and the caller's ticket stays as it was.
  platform::PrintInfo sheet = sheetTicket;
  sheet.paperSize = {layout.paperSize.width, layout.paperSize.height};
  return "the sheet is laid out on " + PrinterPaperChanges::paperMenuTitle(sheet) + ", but the print panel chose " +
         PrinterPaperChanges::paperMenuTitle(chosen) + ". Choose " + PrinterPaperChanges::currentPaper(sheet) +
         " in the print panel, or change the sheet's paper first (Paper ▸ Page Setup…) and print again.";
}

// Checks the ticket's ripCurve1 against the choices of the chosen printer. A missing, blank or "-"
// value counts as no curve and passes, and so does a printer whose choices cannot be obtained,
// since there is nothing to check against.
std::optional<std::string> curveRefusal(const platform::PrintInfo& chosen) {
  const auto curve = chosen.textSetting("ripCurve1");
  if (!curve || *curve == "-" || platform::trimWhitespaceAndNewlines(*curve).empty()) return std::nullopt;
  const auto offered = MediaPresetCapture::offeredChoices(chosen.printerName, "ripCurve1");
  if (!offered || MediaPresetCapture::offersChoice(*offered, *curve)) return std::nullopt;
  std::string names;
  // "-" is left out of the list, as it is not a curve; a printer offering nothing else is
  // therefore described as offering no curves.
  for (const auto& name : *offered)
    if (name != "-") names += (names.empty() ? "" : ", ") + name;
  return "the RIP curve \u201C" + *curve + "\u201D is not installed for " + chosen.printerName +
         (names.empty() ? std::string(", which offers no curves")
                        : ", which offers " + names) +
         ". Install the curve for this printer first (Linearized Quad, Installed into QuadToneRIP), or choose one "
         "it offers.";
}

std::optional<std::string> missingMediaQualityLine(const std::optional<std::string>& mediaName,
                                                   const std::optional<std::string>& quality,
                                                   const platform::PrintInfo& info) {
  // One missing value is enough to produce the line; both must be present for none.
  if (mediaName && quality) return std::nullopt;
  // The settings map is sorted, so its text keys come in ascending order.
  std::string keys;
  // Lists the names of text settings without their values, and skips settings of other types. With
  // no text settings the brackets stay empty.
  for (const auto& [key, value] : info.printSettings)
    if (std::holds_alternative<std::string>(value)) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
  return "[SheetLayout] media/quality missing from ticket; printSettings keys: [" + keys + "]";
}

}  // namespace app::SheetPrintAction
