#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"

#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/print/PPDPageSizes.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/Printers.hpp"
#include "platform/print/RasterPDF.hpp"

#include <cmath>
#include <exception>
#include <system_error>

namespace app::SheetPDFJob {

namespace fs = std::filesystem;

platform::RasterPDFResult write(const SheetRaster& sheet, PixelColorMode mode, platform::PrintSize paper,
                                const fs::path& pdf) {
  const platform::PixelFormat format = sheet.format();
  const bool gray = platform::isGray(format);
  const int channels = platform::channelCount(format);
  const int bytes = platform::bytesPerComponent(format);
  if (bytes != 1 && bytes != 2) return {false, "the sheet's pixel format cannot go into a PDF"};
  platform::RasterPDFLayout layout;
  layout.page = paper;
  layout.imageRect = {0, 0, paper.width, paper.height};
  layout.width = sheet.width();
  layout.height = sheet.height();
  layout.components = gray ? 1 : 3;
  layout.bitsPerComponent = 8 * bytes;
  if (!gray && printsTaggedSRGB(format, mode)) layout.iccProfile = platform::sRGBProfileData();
  const auto rows = [&](int first, int count, std::vector<std::uint8_t>& samples) {
    try {
      const platform::Bitmap band = sheet.readRows(first, count);
      const std::size_t pixels = static_cast<std::size_t>(band.width) * static_cast<std::size_t>(band.height);
      samples.resize(pixels * static_cast<std::size_t>(layout.components * bytes));
      std::uint8_t* out = samples.data();
      for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* in = band.data.data() + p * static_cast<std::size_t>(channels * bytes);
        for (int c = 0; c < layout.components; ++c, out += bytes, in += bytes) {
          // Stored little-endian; PDF samples are big-endian.
          if (bytes == 2) {
            out[0] = in[1];
            out[1] = in[0];
          } else {
            out[0] = in[0];
          }
        }
      }
      return band.width == sheet.width() && band.height == count;
    } catch (const std::exception&) {
      return false;
    }
  };
  return platform::writeRasterPDF(pdf, layout, rows);
}

std::vector<std::string> jobOptions(const platform::PrintInfo& info) {
  std::vector<std::string> options;
  // The render pool's reading of the settings (without their paper); its
  // media is a custom size.
  for (auto& option : PrintRenderPool::mediaOptions(MediaPresetCapture::ownSettingsOnly(info)))
    if (!option.starts_with("media=") && !option.starts_with("copies=")) options.push_back(std::move(option));
  const bool named = info.paperName && !info.paperName->empty() &&
                     info.paperName->find_first_of(" \t\"'\\=,") == std::string::npos;
  if (named) {
    const std::string choice = platform::ppdPageSizeChoice(*info.paperName);
    options.push_back("media=" + choice);
    options.push_back("PageSize=" + choice);
  } else {
    options.push_back("media=Custom." + std::to_string(std::lround(info.paperSize.width)) + "x" +
                      std::to_string(std::lround(info.paperSize.height)));
  }
  if (info.copies > 1) options.push_back("copies=" + std::to_string(info.copies));
  return options;
}

Submission send(const SheetRaster& sheet, PixelColorMode mode, const platform::PrintInfo& info,
                platform::PrintSize sheetPaper, const std::string& title, const platform::CupsTools& tools) {
  // Beside the raster, in its private folder.
  const fs::path pdf = sheet.file().parent_path() / "sheet.pdf";
  std::error_code ignored;
  Submission result;
  if (const auto written = write(sheet, mode, sheetPaper, pdf); !written) {
    fs::remove(pdf, ignored);
    result.failure = "the sheet could not be written as a PDF: " + written.failure;
    return result;
  }
  try {
    // The ticket names the printer as users see it; lp wants its queue.
    const std::string queue = platform::queueForPrinter(info.printerName).value_or(info.printerName);
    const auto submission = tools.submitDocument(queue, title, jobOptions(info), pdf);
    const auto& run = submission.run;
    if (submission.accepted())
      result.requestID = submission.requestID;
    else if (!run.started)
      result.failure = run.startError;
    else if (run.timedOut)
      result.failure = "lp did not answer in time";
    else
      result.failure = run.standardError.empty() ? "lp failed" : platform::trimWhitespaceAndNewlines(run.standardError);
  } catch (const platform::PrintError& error) {
    result.failure = error.what();
  }
  fs::remove(pdf, ignored);
  return result;
}

}  // namespace app::SheetPDFJob
