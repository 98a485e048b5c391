#pragma once
// What the layout window says and does when the printer or the paper
// changes: the paper pop-up's item, the question offering a printer's last
// paper, the warning about a driverless queue, and turning the page.
#include "VelinorApp/Sheets/PaperMemory.hpp"
#include "platform/print/PrintInfo.hpp"

#include <optional>
#include <string>

namespace app::PrinterPaperChanges {

// The print information's paper name, else its size: "8.5 × 11 in".
std::string currentPaper(const platform::PrintInfo& info);
// "US Letter · 8.5 × 11 in"; "Custom · …" without a paper name.
std::string paperMenuTitle(const platform::PrintInfo& info);

struct RememberedPaperQuestion {
  std::string message;
  std::string informative;
  std::string useButton;
  std::string keepButton;
};
// None when nothing is remembered for the printer or it is the paper
// already set.
std::optional<RememberedPaperQuestion> rememberedPaperQuestion(const std::optional<PaperMemory::Entry>& remembered,
                                                               const platform::PrintInfo& info);

struct Warning {
  std::string message;
  std::string informative;
};
// For a queue on the driverless driver, and only with pixel-path colour on.
std::optional<Warning> genericDriverWarning(bool pixelPathColor, const std::string& printerName,
                                            const std::string& printerType);

// The print information's paper as its printer lists it (from its PPD): the
// paper of that name, else of that size, with the printer's names for it and
// its printable area. Unchanged when the printer lists no such paper.
void takePrinterPaper(platform::PrintInfo& info);

// The print information turned to the orientation: its paper size and
// imageable area are as oriented, so they turn with it (the printer's own
// imageable area when it lists the paper).
void setOrientation(platform::PrintInfo& info, platform::PrintOrientation orientation);

}  // namespace app::PrinterPaperChanges
