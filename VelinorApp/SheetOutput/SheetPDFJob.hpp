#pragma once
// A sheet printed at its own bit depth: the rendered raster as a one-page PDF
// of the paper, sent to the queue the print panel chose with the panel's
// options. Qt's print engine would flatten a 16-bit sheet to 8 bits.
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/RasterPDF.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app::SheetPDFJob {

// Whether a print of this layout goes out as the sheet's own PDF: 16-bit
// output asked for, outside unmanaged calibration prints.
bool sendsOwnPDF(const SheetLayout& layout);

// The raster filling the paper, samples as rendered (alpha left out); gray
// stays gray, RGB is tagged sRGB when the mode prints it tagged. Not written
// when the raster cannot be read or the file not written, with the reason.
platform::RasterPDFResult write(const SheetRaster& sheet, PixelColorMode mode, platform::PrintSize paper,
                                const std::filesystem::path& pdf);

// Writes the PDF into a private temporary folder, hands it to lp for
// info.printerName with the options (and the copies), and removes it. None
// when the server took the job, else the reason.
std::optional<std::string> send(const SheetRaster& sheet, PixelColorMode mode, const platform::PrintInfo& info,
                                const std::string& title, std::vector<std::string> options,
                                const platform::CupsTools& tools = platform::CupsTools());

}  // namespace app::SheetPDFJob
