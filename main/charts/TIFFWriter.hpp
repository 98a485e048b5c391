#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "main/charts/ChartRaster.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// Baseline little-endian RGB TIFF, uncompressed, one strip, resolution as
// dpi × 1000 / 1000 per inch, optional ICC profile. The layout is fixed byte
// for byte so the chart's pixels reach the printer exactly as computed.
class TIFFWriter {
 public:
  // Input the format cannot hold: a pixel count that does not match, a
  // dimension, offset or resolution beyond 32 bits, a negative resolution.
  class LimitError : public platform::Error {
   public:
    using platform::Error::Error;
  };

  // Whether an RGB image of that size fits the format's 32-bit offsets and counts.
  static bool holds(std::int64_t width, std::int64_t height);

  // pixels: width × height × 3 bytes, R G B, rows from the top. Throws LimitError.
  static std::vector<std::uint8_t> rgb(const std::vector<std::uint8_t>& pixels, std::int64_t width,
                                       std::int64_t height, double dpi,
                                       const std::optional<std::vector<std::uint8_t>>& iccProfile);
  static std::vector<std::uint8_t> sheet(const ChartRaster::Sheet& sheet,
                                         const std::optional<std::vector<std::uint8_t>>& iccProfile);
  static std::vector<std::uint8_t> sheet(const ChartRaster::Sheet& sheet);
};

}  // namespace tool
