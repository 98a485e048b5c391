#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"

#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/RasterPDF.hpp"

#include <exception>
#include <system_error>

namespace app::SheetPDFJob {

namespace fs = std::filesystem;

bool sendsOwnPDF(const SheetLayout& layout) {
  return layout.use16BitOutput && layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB;
}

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

std::optional<std::string> send(const SheetRaster& sheet, PixelColorMode mode, const platform::PrintInfo& info,
                                const std::string& title, std::vector<std::string> options,
                                const platform::CupsTools& tools) {
  // Beside the raster, in its private folder.
  const fs::path pdf = sheet.file().parent_path() / "sheet.pdf";
  std::error_code ignored;
  if (const auto written = write(sheet, mode, info.paperSize, pdf); !written) {
    fs::remove(pdf, ignored);
    return "the sheet could not be written as a PDF: " + written.failure;
  }
  if (info.copies > 1) options.push_back("copies=" + std::to_string(info.copies));
  std::optional<std::string> failure;
  try {
    const auto submission = tools.submitDocument(info.printerName, title, options, pdf);
    if (!submission.accepted()) {
      const auto& run = submission.run;
      failure = !run.started ? run.startError
                : run.timedOut ? std::string("lp did not answer in time")
                               : (run.standardError.empty() ? "lp failed" : run.standardError);
    }
  } catch (const platform::PrintError& error) {
    failure = error.what();
  }
  fs::remove(pdf, ignored);
  return failure;
}

}  // namespace app::SheetPDFJob
