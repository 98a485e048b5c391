/*
 * Renders a queued job's sheet to a raster and adjusts its print ticket to match the sheet's
 * colour mode. The colour choices are read back from the ticket by comparing its settings with the
 * names the printer's options use, then handed to the apply steps in a fixed order. Nothing is
 * kept between calls.
 */
#include "VelinorApp/PrintQueue/QueuedSheetOutput.hpp"

#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"

#include <exception>

namespace app {

std::shared_ptr<const SheetRaster> QueuedSheetOutput::render(const SheetDocument& document,
                                                             const platform::PrintInfo& ticket) {
  try {
    SheetRenderer renderer(std::make_shared<SourceImageCache>(1600), SheetRenderer::SourceDetail::full);
    // Bit depth comes from the layout here, not from the ticket: 16 when the layout asks for it,
    // otherwise 8.
    auto raster = renderer.renderFinalSheet(document, document.layout.use16BitOutput ? 16 : 8,
                                            PrintJobCapture::settingsSummary(document, ticket), {}, 720);
    if (!raster) return nullptr;
    return std::make_shared<const SheetRaster>(std::move(*raster));
  } catch (const std::exception& error) {
    sheetOutputLog().error(std::string("queued sheet render failed \xE2\x80\x94 ") + error.what());
    return nullptr;
  }
}

std::optional<bool> QueuedSheetOutput::ticketSelectsSixteenBits(const platform::PrintInfo& info) {
  const auto option = MediaPresetCapture::bitDepthOption(info.printerName);
  if (!option) return std::nullopt;
  // The vendor's own switch is asked first. A value matching neither of its choices decides
  // nothing and falls through to ColorModel.
  if (option->vendorSwitch) {
    const auto value = info.textSetting(option->vendorSwitch->keyword);
    if (value == option->vendorSwitch->onChoice) return true;
    if (value == option->vendorSwitch->offChoice) return false;
  }
  const auto colorModel = info.textSetting("ColorModel");
  // The choice must exist before it is compared, so a printer that names none for this side cannot
  // match on it.
  if (option->colorModelOn && colorModel == option->colorModelOn) return true;
  if (option->colorModelOff && colorModel == option->colorModelOff) return false;
  return std::nullopt;
}

void QueuedSheetOutput::preparePrintInfo(platform::PrintInfo& info, const SheetDocument& document) {
  configurePrintInfo(info);
  const auto mode = document.layout.pixelColorMode;
  const bool unmanaged = mode == PixelColorMode::unmanagedDeviceRGB;
  const std::string printer = info.printerName;
  const auto modes = MediaPresetCapture::colorModes(printer);
  const auto colorModel = info.textSetting("ColorModel");
  // Black-and-white needs a managed mode and calibration an unmanaged one, so the two flags are
  // never true together.
  const bool blackAndWhite = !unmanaged && modes.blackAndWhite && colorModel == modes.blackAndWhite;
  const bool calibration = unmanaged && modes.calibration && colorModel == modes.calibration;
  // Read before the apply steps below, which receive the ticket in modifiable form.
  const auto sixteenBits = ticketSelectsSixteenBits(info);
  MediaPresetCapture::applyColorMatching(mode == PixelColorMode::appManagedRGB || unmanaged, blackAndWhite, info);
  MediaPresetCapture::applyAdvancedBlackAndWhite(blackAndWhite, info, printer);
  MediaPresetCapture::applyCalibrationMode(calibration, info, printer);
  // A ticket that does not say leaves the bit depth untouched. An unmanaged sheet whose ticket
  // selects 16 bits is passed false.
  if (sixteenBits) MediaPresetCapture::applyBitDepth(!unmanaged && *sixteenBits, info, printer);
}

}  // namespace app
