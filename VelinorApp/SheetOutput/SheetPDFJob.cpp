/*
 * Packs rendered pixels into a one-page PDF and hands it to lp, either for a whole sheet read from
 * its raster file or for a bitmap of device values in memory. Both routes describe the page in a
 * RasterPDFLayout and give the PDF writer a callback that delivers rows on request. Both then
 * build the lp options with jobOptions and end in submit, which turns lp's outcome into a
 * Submission. The PDF must exist until submit returns, so each route removes it or lets its folder
 * go only afterwards.
 */
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"

#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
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

// Streams the raster into the PDF band by band: the writer asks the rows callback for a range, and
// the callback reads just that range from the sheet, so the full raster need not be in memory at
// once.
platform::RasterPDFResult write(const SheetRaster& sheet, PixelColorMode mode, platform::PrintSize paper,
                                const fs::path& pdf, const std::function<void(double)>& progress) {
  const platform::PixelFormat format = sheet.format();
  const bool gray = platform::isGray(format);
  const int channels = platform::channelCount(format);
  const int bytes = platform::bytesPerComponent(format);
  // The sample loop below copies either one byte or a swapped pair, so other component sizes are
  // turned away before anything is written.
  if (bytes != 1 && bytes != 2) return {false, "the sheet's pixel format cannot go into a PDF"};
  platform::RasterPDFLayout layout;
  layout.page = paper;
  layout.imageRect = {0, 0, paper.width, paper.height};
  layout.width = sheet.width();
  layout.height = sheet.height();
  // The PDF gets the colour components alone, while channels also counts alpha. A 16-bit RGBA
  // pixel is 4 x 2 = 8 bytes in the raster and 3 x 2 = 6 bytes in the PDF.
  layout.components = gray ? 1 : 3;
  layout.bitsPerComponent = 8 * bytes;
  // Without this profile the RGB samples go out untagged, which is what modes that send raw or
  // already converted values rely on.
  if (!gray && printsTaggedSRGB(format, mode)) layout.iccProfile = platform::sRGBProfileData();
  const auto rows = [&](int first, int count, std::vector<std::uint8_t>& samples) {
    try {
      const platform::Bitmap band = sheet.readRows(first, count);
      const std::size_t pixels = static_cast<std::size_t>(band.width) * static_cast<std::size_t>(band.height);
      samples.resize(pixels * static_cast<std::size_t>(layout.components * bytes));
      std::uint8_t* out = samples.data();
      for (std::size_t p = 0; p < pixels; ++p) {
        // The source position is worked out anew for each pixel, because the inner loop stops
        // after the colour components and would otherwise leave the pointer on the alpha bytes.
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
      // Reports the end of this band, not its start: rows 200 to 299 of 1000 give 0.3, and the
      // last band gives 1.
      if (progress && sheet.height() > 0) progress(double(first + count) / sheet.height());
      // A band of another size than requested counts as a failure, since its samples would not
      // fill the rows the writer expects.
      return band.width == sheet.width() && band.height == count;
    } catch (const std::exception&) {
      // Turns a read error into the callback's failure value, so that the exception does not pass
      // through the PDF writer.
      return false;
    }
  };
  return platform::writeRasterPDF(pdf, layout, rows);
}

namespace {

// lp's answer: the request id, or why the server or lp refused.
Submission submit(const std::string& printer, const std::string& title, const std::vector<std::string>& options,
                  const fs::path& pdf, const platform::CupsTools& tools) {
  Submission result;
  try {
    // The ticket names the printer as users see it; lp wants its queue.
    const std::string queue = platform::queueForPrinter(printer).value_or(printer);
    const auto submission = tools.submitDocument(queue, title, options, pdf);
    const auto& run = submission.run;
    // The order of the tests matters: a tool that never started or timed out has its own cause,
    // which has to be named before falling back to the refusal text or the bare "lp failed".
    if (submission.accepted())
      result.requestID = submission.requestID;
    else if (!run.started)
      result.failure = run.startError;
    else if (run.timedOut)
      result.failure = "lp did not answer in time";
    else
      result.failure = submission.refusal.empty() ? "lp failed" : submission.refusal;
  } catch (const platform::PrintError& error) {
    // Only PrintError becomes a failure text; other exceptions pass on to the caller.
    result.failure = error.what();
  }
  return result;
}

}  // namespace

// Collects the driver options first and adds paper and copies last from the ticket itself. The
// media and copies entries that mediaOptions yields are dropped, so neither is given twice.
std::vector<std::string> jobOptions(const platform::PrintInfo& info) {
  std::vector<std::string> options;
  // The render pool's reading of the settings (without their paper); its
  // media is a custom size.
  for (auto& option : PrintRenderPool::mediaOptions(MediaPresetCapture::ownSettingsOnly(info)))
    if (!option.starts_with("media=") && !option.starts_with("copies=")) options.push_back(std::move(option));
  // A paper name is used only if it can stand unquoted in a name=value option. Spaces, quotes,
  // backslashes, equals signs and commas would split or change the option, so a name such as "My
  // Paper" is sent as a custom size instead.
  const bool named = info.paperName && !info.paperName->empty() &&
                     info.paperName->find_first_of(" \t\"'\\=,") == std::string::npos;
  if (named) {
    const std::string choice = platform::ppdPageSizeChoice(*info.paperName);
    options.push_back("media=" + choice);
    options.push_back("PageSize=" + choice);
  } else {
    // Custom sizes are whole points: a paper of 595.28 x 841.89 becomes media=Custom.595x842.
    options.push_back("media=Custom." + std::to_string(std::lround(info.paperSize.width)) + "x" +
                      std::to_string(std::lround(info.paperSize.height)));
  }
  if (info.copies > 1) options.push_back("copies=" + std::to_string(info.copies));
  return options;
}

// The PDF page takes sheetPaper, while media and PageSize come from info. The two are not compared
// here, so the caller has to settle any difference beforehand.
Submission send(const SheetRaster& sheet, PixelColorMode mode, const platform::PrintInfo& info,
                platform::PrintSize sheetPaper, const std::string& title, const platform::CupsTools& tools,
                const std::function<void(double)>& progress) {
  // Beside the raster, in its private folder.
  const fs::path pdf = sheet.file().parent_path() / "sheet.pdf";
  // Removal through an error code does not throw, and its outcome is ignored: a PDF that cannot be
  // deleted must not turn an accepted job into a failed one.
  std::error_code ignored;
  Submission result;
  if (const auto written = write(sheet, mode, sheetPaper, pdf, progress); !written) {
    fs::remove(pdf, ignored);
    result.failure = "the sheet could not be written as a PDF: " + written.failure;
    return result;
  }
  result = submit(info.printerName, title, jobOptions(info), pdf, tools);
  fs::remove(pdf, ignored);
  return result;
}

// Differs from write in that the samples come from memory, are limited to 8 bits and get no colour
// profile, so the values are not labelled as sRGB. The image also keeps its own rectangle instead
// of filling the page.
Submission sendDeviceValues(const platform::Bitmap& raster, platform::PrintRect imageRect,
                            const platform::PrintInfo& info, const std::string& title,
                            const platform::CupsTools& tools) {
  Submission result;
  const int channels = platform::channelCount(raster.format);
  if (platform::bytesPerComponent(raster.format) != 1 || raster.width <= 0 || raster.height <= 0) {
    result.failure = "the target's pixel format cannot go into a PDF";
    return result;
  }
  platform::RasterPDFLayout layout;
  layout.page = info.paperSize;
  layout.imageRect = imageRect;
  layout.width = raster.width;
  layout.height = raster.height;
  layout.components = platform::isGray(raster.format) ? 1 : 3;
  layout.bitsPerComponent = 8;
  const auto rows = [&](int first, int count, std::vector<std::uint8_t>& samples) {
    samples.resize(static_cast<std::size_t>(raster.width) * count * layout.components);
    std::uint8_t* out = samples.data();
    // Each row starts at a multiple of the stride, so padding at the end of a row is not mistaken
    // for pixels.
    const std::size_t stride = raster.bytesPerRow();
    for (int y = first; y < first + count; ++y) {
      const std::uint8_t* in = raster.data.data() + static_cast<std::size_t>(y) * stride;
      // The input moves on by all channels but only the colour components are copied; for RGBA
      // that is three of every four bytes.
      for (int x = 0; x < raster.width; ++x, in += channels)
        for (int c = 0; c < layout.components; ++c) *out++ = in[c];
    }
    return true;
  };
  // Declared outside the try so that the folder object lives until the function returns, past both
  // the writing of the PDF and its submission.
  platform::LockedTemporaryFolder folder;
  try {
    folder = platform::LockedTemporaryFolder::make(deviceValuesFolderPrefix);
  } catch (const std::exception& error) {
    result.failure = std::string("the target could not be written as a PDF: ") + error.what();
    return result;
  }
  const fs::path pdf = folder.path() / "target.pdf";
  if (const auto written = platform::writeRasterPDF(pdf, layout, rows); !written)
    result.failure = "the target could not be written as a PDF: " + written.failure;
  else
    result = submit(info.printerName, title, jobOptions(info), pdf, tools);
  return result;
}

}  // namespace app::SheetPDFJob
