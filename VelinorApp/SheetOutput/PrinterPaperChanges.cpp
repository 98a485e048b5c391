/*
 * Words the paper texts and questions from the print information, and edits that information when
 * the printer or orientation changes. The two editing functions share one path: take a PageFormat
 * out of the information, have the printer validate it, and copy the result back. They differ when
 * validation fails: takePrinterPaper leaves the information alone, while setOrientation still
 * writes its own turned format.
 */
#include "VelinorApp/SheetOutput/PrinterPaperChanges.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/PPDPageSizes.hpp"
#include "platform/print/PageFormat.hpp"
#include "platform/print/Printers.hpp"

namespace app::PrinterPaperChanges {

namespace {

// Sizes are in points, 72 to the inch, shown to four significant digits without trailing zeros.
// 612 by 792 gives 8.5 × 11, and A4's 595.276 points give 8.268.
std::string inches(double width, double height) {
  return platform::formatC("%.4g \u00d7 %.4g in", width / 72, height / 72);
}

}  // namespace

std::string currentPaper(const platform::PrintInfo& info) {
  if (info.localizedPaperName && !info.localizedPaperName->empty()) return *info.localizedPaperName;
  return inches(info.paperSize.width, info.paperSize.height);
}

std::string paperMenuTitle(const platform::PrintInfo& info) {
  const std::string name =
      info.localizedPaperName && !info.localizedPaperName->empty() ? *info.localizedPaperName : "Custom";
  return name + " \u00b7 " + inches(info.paperSize.width, info.paperSize.height);
}

std::optional<RememberedPaperQuestion> rememberedPaperQuestion(const std::optional<PaperMemory::Entry>& remembered,
                                                               const platform::PrintInfo& info) {
  // No question is needed when the remembered entry already matches the current paper.
  if (!remembered || remembered->matches(info)) return std::nullopt;
  const std::string last = remembered->label();
  const std::string current = currentPaper(info);
  return RememberedPaperQuestion{
      "Use the last paper for this printer?",
      "The last sheet printed on \u201c" + info.printerName + "\u201d was " + last + ". The current sheet is " +
          current + ".",
      "Use " + last, "Keep " + current};
}

std::optional<Warning> genericDriverWarning(bool pixelPathColor, const std::string& printerName,
                                            const std::string& printerType) {
  if (!pixelPathColor) return std::nullopt;
  // Lowering the case first lets the two lower-case search texts match any capitalisation of the
  // driver's type.
  const std::string type = platform::lowercased(printerType);
  if (type.find("airprint") == std::string::npos && type.find("ipp everywhere") == std::string::npos)
    return std::nullopt;
  return Warning{"This queue uses the driverless IPP Everywhere driver",
                 "\u201c" + printerName + "\u201d (" + printerType +
                     ") exposes almost no media or quality controls and can double-profile color-managed output.\n\n"
                     "For accurate prints, install the manufacturer's driver from their website, then add the "
                     "printer again choosing the manufacturer software instead of the driverless IPP Everywhere "
                     "driver."};
}

void takePrinterPaper(platform::PrintInfo& info) {
  // An unknown printer or a paper it does not validate ends the function before anything is
  // written.
  const auto printer = platform::printerNamed(info.printerName);
  if (!printer) return;
  auto valid = platform::PageFormat::of(info).validated(*printer);
  if (!valid) return;
  // A named paper keeps its name, so the paper memory knows it again; a
  // paper without one is named as its PPD and the print panel name it
  // ("Letter"), not by the server's media name.
  if (info.paperName && !info.paperName->empty()) valid->paperName = info.paperName;
  else if (valid->paperName) valid->paperName = platform::ppdPageSizeChoice(*valid->paperName);
  // The name is settled on the validated format first, as this copy is what carries it into the
  // print information.
  valid->copyInto(info);
}

void setOrientation(platform::PrintInfo& info, platform::PrintOrientation orientation) {
  // The turn swaps width and height, so repeating it for an orientation already set would turn the
  // page back.
  if (info.orientation == orientation) return;
  platform::PageFormat format = platform::PageFormat::of(info);
  // The area and both sizes are copied before the format changes, so the formulas work on the old
  // page. A 612 by 792 page with its area at 18, 36 sized 576 by 720 turns to an area at 36, 18
  // sized 720 by 576. Turning back from 792 by 612 gives 18, 792 − 756 = 36, the original.
  const platform::PrintRect a = format.imageableArea;
  const double width = format.paperSize.width;
  const double height = format.paperSize.height;
  // A quarter turn one way for landscape and back for portrait.
  format.imageableArea = orientation == platform::PrintOrientation::landscape
                             ? platform::PrintRect{height - a.maxY(), a.x, a.height, a.width}
                             : platform::PrintRect{a.y, width - a.maxX(), a.height, a.width};
  format.paperSize = {height, width};
  format.orientation = orientation;
  const auto printer = platform::printerNamed(info.printerName);
  // Without the printer, or when it rejects the turned paper, the margins computed above are used
  // instead of the printer's.
  const auto valid = printer ? format.validated(*printer) : std::nullopt;
  (valid ? *valid : format).copyInto(info);
}

}  // namespace app::PrinterPaperChanges
