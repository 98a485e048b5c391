/*
 * Serialises RGB pixels into a complete TIFF in memory. rgb rejects unfit input, computes the
 * offsets, then appends header, directory, the values too long for an entry, the profile and the
 * pixels. Offsets are written before the data they point at, so the arithmetic and the order of
 * the appends must agree to the byte. holds lets a caller test a size before any pixels exist, and
 * the sheet methods forward to rgb.
 */
#include "main/charts/TIFFWriter.hpp"

#include <cmath>
#include <limits>

#include "platform/core/Numbers.hpp"

namespace tool {
namespace {

constexpr std::uint64_t maxField = std::numeric_limits<std::uint32_t>::max();

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// Appends one 12-byte directory entry. A single 16-bit value (type 3) takes the first two value
// bytes and is padded with zeros; otherwise the caller's value fills all 32 bits, be it a number
// or a file offset.
void entry(std::vector<std::uint8_t>& out, std::uint32_t tag, std::uint32_t type, std::uint64_t count,
           std::uint64_t value) {
  put16(out, tag);
  put16(out, type);
  put32(out, count);
  if (type == 3 && count == 1) {
    put16(out, static_cast<std::uint32_t>(value));
    put16(out, 0);
  } else {
    put32(out, value);
  }
}

}  // namespace

bool TIFFWriter::holds(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0 || static_cast<std::uint64_t>(width) > maxField ||
      static_cast<std::uint64_t>(height) > maxField)
    return false;
  // Both sides fit 32 bits, so their product fits 64. At most 1431655765 pixels pass; the header
  // and a profile are not counted here, and rgb checks their offsets itself.
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= maxField / 3;
}

std::vector<std::uint8_t> TIFFWriter::rgb(const std::vector<std::uint8_t>& pixels, std::int64_t width,
                                          std::int64_t height, double dpi,
                                          const std::optional<std::vector<std::uint8_t>>& iccProfile) {
  if (width < 0 || height < 0 || static_cast<std::uint64_t>(width) > maxField ||
      static_cast<std::uint64_t>(height) > maxField)
    throw LimitError("the image is too large for a TIFF file");
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
  // Two 32-bit sides times 3 can wrap around 64 bits, and dividing back reveals it. Height 0 is
  // left out as a divisor; its product is 0 in any case.
  if (height != 0 && pixelBytes / static_cast<std::uint64_t>(height) / 3 != static_cast<std::uint64_t>(width))
    throw LimitError("the image is too large for a TIFF file");
  if (pixels.size() != pixelBytes)
    throw LimitError(platform::formatC("the image holds %d bytes, not the %d its size needs",
                                       static_cast<long long>(pixels.size()),
                                       static_cast<long long>(pixelBytes)));
  // The negated comparison also catches NaN, which fails every ordering test.
  if (!(dpi >= 0.0) || !std::isfinite(dpi)) throw LimitError("the resolution must be a number of 0 or more");
  const double numerator = std::round(dpi * 1000.0);
  if (numerator > static_cast<double>(maxField)) throw LimitError("the resolution is too large for a TIFF file");
  const auto resolution = static_cast<std::uint64_t>(numerator);

  const bool withProfile = iccProfile.has_value();
  const std::uint64_t profileLength = withProfile ? iccProfile->size() : 0;
  const std::uint64_t entries = withProfile ? 14 : 13;
  // Header, entry count and entries end at byte 166 without a profile, 178 with one. Then follow a
  // 4-byte end marker, 6 bytes of sample depths and two 8-byte fractions, hence the steps of 4,
  // 10, 18 and 26 below.
  const std::uint64_t directoryEnd = 8 + 2 + 12 * entries;
  const std::uint64_t bitsOffset = directoryEnd + 4;
  const std::uint64_t xResolutionOffset = directoryEnd + 10;
  const std::uint64_t yResolutionOffset = directoryEnd + 18;
  const std::uint64_t profileOffset = directoryEnd + 26;
  const std::uint64_t pixelOffset = profileOffset + profileLength;
  if (profileLength > maxField || pixelOffset > maxField || pixelBytes > maxField)
    throw LimitError("the image is too large for a TIFF file");

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(pixelOffset + pixelBytes));
  out.push_back(0x49);
  out.push_back(0x49);
  put16(out, 42);
  put32(out, 8);
  put16(out, static_cast<std::uint32_t>(entries));
  // Entries go in ascending tag order, as TIFF requires. Adding or dropping one means changing the
  // entry count above, from which the offsets follow.
  entry(out, 256, 4, 1, static_cast<std::uint64_t>(width));
  entry(out, 257, 4, 1, static_cast<std::uint64_t>(height));
  entry(out, 258, 3, 3, bitsOffset);
  entry(out, 259, 3, 1, 1);
  entry(out, 262, 3, 1, 2);
  entry(out, 273, 4, 1, pixelOffset);
  entry(out, 277, 3, 1, 3);
  entry(out, 278, 4, 1, static_cast<std::uint64_t>(height));
  entry(out, 279, 4, 1, pixelBytes);
  entry(out, 282, 5, 1, xResolutionOffset);
  entry(out, 283, 5, 1, yResolutionOffset);
  entry(out, 284, 3, 1, 1);
  entry(out, 296, 3, 1, 2);
  if (withProfile) entry(out, 34675, 7, profileLength, profileOffset);
  put32(out, 0);
  // The depths, the two resolution fractions, the profile and the pixels must follow in just this
  // order to land on their offsets. 180 dpi is stored as 180000 / 1000.
  put16(out, 8);
  put16(out, 8);
  put16(out, 8);
  put32(out, resolution);
  put32(out, 1000);
  put32(out, resolution);
  put32(out, 1000);
  if (withProfile) out.insert(out.end(), iccProfile->begin(), iccProfile->end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<std::uint8_t> TIFFWriter::sheet(const ChartRaster::Sheet& sheet,
                                            const std::optional<std::vector<std::uint8_t>>& iccProfile) {
  return rgb(sheet.pixels, sheet.widthPx, sheet.heightPx, sheet.dpi, iccProfile);
}

// The class name is needed because the parameter sheet hides the method of that name.
std::vector<std::uint8_t> TIFFWriter::sheet(const ChartRaster::Sheet& sheet) { return TIFFWriter::sheet(sheet, std::nullopt); }

}  // namespace tool
