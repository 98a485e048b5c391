#pragma once
// A TIFF laid out as scanners and editors often write one, and unlike the
// files the system writes itself: the directory right after the header, the
// pixels in several strips (the last one short), in either byte order, grey
// or RGB, 8 or 16 bits, plain or PackBits-compressed. Cut short, such a file keeps
// its directory and loses only pixels.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

struct TiffLayout {
  int width = 300;
  int height = 200;
  int bits = 8;     // 8 or 16
  int samples = 1;  // 1: grey; 3: RGB, each sample the same value
  int rowsPerStrip = 16;
  bool bigEndian = false;
  bool packBits = false;
};

// value(x, y) is the sample at that pixel, in 0 … 255 or 0 … 65535.
inline std::vector<std::uint8_t> directoryFirstTIFF(const TiffLayout& layout,
                                                        const std::function<std::uint16_t(int, int)>& value) {
  std::vector<std::uint8_t> out;
  auto put16 = [&](std::vector<std::uint8_t>& to, std::uint16_t v) {
    const std::uint8_t high = static_cast<std::uint8_t>(v >> 8), low = static_cast<std::uint8_t>(v & 0xFF);
    to.push_back(layout.bigEndian ? high : low);
    to.push_back(layout.bigEndian ? low : high);
  };
  auto put32 = [&](std::vector<std::uint8_t>& to, std::uint32_t v) {
    const std::uint16_t high = static_cast<std::uint16_t>(v >> 16), low = static_cast<std::uint16_t>(v & 0xFFFF);
    put16(to, layout.bigEndian ? high : low);
    put16(to, layout.bigEndian ? low : high);
  };
  const int strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
  std::vector<std::vector<std::uint8_t>> data(static_cast<std::size_t>(strips));
  for (int s = 0; s < strips; ++s) {
    auto& strip = data[static_cast<std::size_t>(s)];
    for (int y = s * layout.rowsPerStrip; y < std::min(layout.height, (s + 1) * layout.rowsPerStrip); ++y) {
      std::vector<std::uint8_t> row;
      for (int x = 0; x < layout.width; ++x)
        for (int sample = 0; sample < layout.samples; ++sample) {
          if (layout.bits == 16) put16(row, value(x, y));
          else row.push_back(static_cast<std::uint8_t>(value(x, y)));
        }
      if (!layout.packBits) {
        strip.insert(strip.end(), row.begin(), row.end());
        continue;
      }
      // Literal runs of at most 128 bytes, each row on its own as the format asks.
      for (std::size_t at = 0; at < row.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, row.size() - at);
        strip.push_back(static_cast<std::uint8_t>(n - 1));
        strip.insert(strip.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
                     row.begin() + static_cast<std::ptrdiff_t>(at + n));
      }
    }
  }
  constexpr std::uint16_t entries = 9;
  const std::uint32_t directoryEnd = 8 + 2 + 12 * entries + 4;
  const std::uint32_t offsetsAt = directoryEnd, countsAt = offsetsAt + 4 * static_cast<std::uint32_t>(strips);
  const std::uint32_t bitsAt = countsAt + 4 * static_cast<std::uint32_t>(strips);
  std::uint32_t next = bitsAt + (layout.samples == 1 ? 0 : 2 * static_cast<std::uint32_t>(layout.samples));
  std::vector<std::uint32_t> offsets, counts;
  for (const auto& strip : data) {
    offsets.push_back(next);
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
    next += static_cast<std::uint32_t>(strip.size());
  }
  out.push_back(layout.bigEndian ? 'M' : 'I');
  out.push_back(layout.bigEndian ? 'M' : 'I');
  put16(out, 42);
  put32(out, 8);
  put16(out, entries);
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    put16(out, tag);
    put16(out, type);
    put32(out, count);
    if (type == 3 && count == 1) {
      put16(out, static_cast<std::uint16_t>(value));
      put16(out, 0);
    } else {
      put32(out, value);
    }
  };
  const auto n = static_cast<std::uint32_t>(strips);
  entry(256, 4, 1, static_cast<std::uint32_t>(layout.width));
  entry(257, 4, 1, static_cast<std::uint32_t>(layout.height));
  const auto samples = static_cast<std::uint32_t>(layout.samples);
  entry(258, 3, samples, samples == 1 ? static_cast<std::uint32_t>(layout.bits) : bitsAt);
  entry(259, 3, 1, layout.packBits ? 32773 : 1);
  entry(262, 3, 1, samples == 1 ? 1 : 2);  // black is zero, or RGB
  entry(273, 4, n, n == 1 ? offsets[0] : offsetsAt);
  entry(277, 3, 1, samples);
  entry(278, 4, 1, static_cast<std::uint32_t>(layout.rowsPerStrip));
  entry(279, 4, n, n == 1 ? counts[0] : countsAt);
  put32(out, 0);
  for (auto offset : offsets) put32(out, offset);
  for (auto count : counts) put32(out, count);
  if (samples > 1)
    for (std::uint32_t i = 0; i < samples; ++i) put16(out, static_cast<std::uint16_t>(layout.bits));
  for (const auto& strip : data) out.insert(out.end(), strip.begin(), strip.end());
  return out;
}

}  // namespace testsupport
