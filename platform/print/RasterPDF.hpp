#pragma once
// A one-page PDF holding one raster image with its samples exactly as given:
// 8 or 16 bits per component, gray or RGB. Qt's PDF and print engines keep
// 8 bits, so a 16-bit sheet goes to the print server in this form.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/PrintGeometry.hpp"

namespace platform {

struct RasterPDFLayout {
  PrintSize page;       // points
  PrintRect imageRect;  // where the image lies on the page, points, y up
  int width = 0;        // pixels
  int height = 0;
  int components = 1;   // 1 gray, 3 RGB
  int bitsPerComponent = 16;
  // Embedded as the image's colour space; DeviceGray or DeviceRGB when empty.
  std::vector<std::uint8_t> iccProfile;
};

// Fills samples with rows [firstRow, firstRow + rows), top row first, each
// pixel's components in order, 16-bit samples big-endian; false stops the
// file.
using RasterPDFRows = std::function<bool(int firstRow, int rows, std::vector<std::uint8_t>& samples)>;

// Whether the file was written, and when not, why, as a sentence for the
// user (a full disk, no permission, a band the sheet did not deliver).
struct RasterPDFResult {
  bool written = false;
  std::string failure;
  explicit operator bool() const { return written; }
};

// Writes the file band by band, the samples compressed as they come, so the
// raster is never held whole. Not written when the layout is unusable, a band
// was not delivered or the file could not be written (a partial file may be
// left for the caller to remove).
RasterPDFResult writeRasterPDF(const std::filesystem::path& file, const RasterPDFLayout& layout,
                               const RasterPDFRows& rows, int bandRows = 256);

}  // namespace platform
