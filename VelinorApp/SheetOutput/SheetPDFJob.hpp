#pragma once
// A sheet as it goes to the print server: the rendered raster as a one-page
// PDF of the sheet's own paper at its own bit depth, sent to the queue the
// print panel chose with the panel's options. Sent by us rather than through
// Qt's print engine, which would flatten a 16-bit sheet to 8 bits, gives the
// job no request id to follow and its paper, not the sheet's.
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/RasterPDF.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app::SheetPDFJob {

// The raster filling the paper, samples as rendered (alpha left out); gray
// stays gray, RGB is tagged sRGB when the mode prints it tagged. Not written
// when the raster cannot be read or the file not written, with the reason.
// progress, when given, hears the share of rows written after each band.
platform::RasterPDFResult write(const SheetRaster& sheet, PixelColorMode mode, platform::PrintSize paper,
                                const std::filesystem::path& pdf, const std::function<void(double)>& progress = {});

// The job's options: the panel's driver options (texts and numbers) that
// the printer's own PPD has, the paper as media and PageSize (its PPD name,
// else a custom size) in place of any the settings name, and the copies
// when more than one.
std::vector<std::string> jobOptions(const platform::PrintInfo& info);

struct Submission {
  std::optional<std::string> failure;    // none when the server took the job
  std::optional<std::string> requestID;  // lp's request id, to follow the job
};

// Writes the PDF of the sheet's paper beside the raster, hands it to lp for
// the queue of info.printerName with jobOptions(info), and removes it. progress as write's.
Submission send(const SheetRaster& sheet, PixelColorMode mode, const platform::PrintInfo& info,
                platform::PrintSize sheetPaper, const std::string& title,
                const platform::CupsTools& tools = platform::CupsTools(),
                const std::function<void(double)>& progress = {});

// The folder sendDeviceValues writes its PDF in, in the temporary folder.
constexpr const char* deviceValuesFolderPrefix = "velinor-device-values-";

// Device values as they are (8-bit gray or RGB, alpha left out, untagged) at
// imageRect on a page of the ticket's paper, sent as a sheet is: one PDF in a
// private folder, lp for the ticket's printer with jobOptions(info).
Submission sendDeviceValues(const platform::Bitmap& raster, platform::PrintRect imageRect,
                            const platform::PrintInfo& info, const std::string& title,
                            const platform::CupsTools& tools = platform::CupsTools());

}  // namespace app::SheetPDFJob
