/*
 * Checks the TIFF bytes that TIFFWriter::rgb returns, first as a whole file and then at computed
 * offsets. The directory starts at byte 8 with a two-byte count and 12-byte entries, and the
 * values too long for an entry follow it, so one more entry moves everything behind it.
 */
#include "main/charts/TIFFWriter.hpp"

#include <gtest/gtest.h>

using tool::TIFFWriter;

namespace {

// Little-endian. The top byte is widened before the shift because shifting an int by 24 could
// reach its sign bit.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

TEST(TIFFWriter, OnePixelWithoutProfileByteForByte) {
  // 8 header + 2 count + 13 * 12 entries + 4 for the next-directory offset = 170. Six bytes of
  // sample depths and two 8-byte resolutions then put the pixels at 192.
  auto file = TIFFWriter::rgb({1, 2, 3}, 1, 1, 180, std::nullopt);
  const std::vector<std::uint8_t> expected = {
      0x49, 0x49, 42, 0, 8, 0, 0, 0, 13, 0,
      0x00, 0x01, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // width
      0x01, 0x01, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // height
      0x02, 0x01, 3, 0, 3, 0, 0, 0, 170, 0, 0, 0,   // bits per sample at 170
      0x03, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // no compression
      0x06, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,     // RGB
      0x11, 0x01, 4, 0, 1, 0, 0, 0, 192, 0, 0, 0,   // strip offset
      0x15, 0x01, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0,     // samples per pixel
      0x16, 0x01, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // rows per strip
      0x17, 0x01, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0,     // strip bytes
      0x1A, 0x01, 5, 0, 1, 0, 0, 0, 176, 0, 0, 0,   // x resolution
      0x1B, 0x01, 5, 0, 1, 0, 0, 0, 184, 0, 0, 0,   // y resolution
      0x1C, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,     // interleaved
      0x28, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,     // inch
      0, 0, 0, 0,
      8, 0, 8, 0, 8, 0,
      0x20, 0xBF, 0x02, 0, 0xE8, 0x03, 0, 0,        // 180000 / 1000
      0x20, 0xBF, 0x02, 0, 0xE8, 0x03, 0, 0,
      1, 2, 3};
  EXPECT_EQ(file, expected);
  EXPECT_EQ(file.size(), 195u);
}

TEST(TIFFWriter, ProfileEntryAndOffsets) {
  std::vector<std::uint8_t> profile(3144, 0xAB);
  // The 14th entry moves the resolutions to 188 and 196 and the profile to 204, so pixels start at
  // 204 + 3144 = 3348. The resolution 299999.6 / 1000 is rounded, not cut.
  auto file = TIFFWriter::rgb(std::vector<std::uint8_t>(6, 9), 2, 1, 299.9996, profile);
  EXPECT_EQ(read16(file, 8), 14);
  const std::size_t iccEntry = 10 + 13 * 12;
  EXPECT_EQ(read16(file, iccEntry), 34675);
  EXPECT_EQ(read16(file, iccEntry + 2), 7);
  EXPECT_EQ(read32(file, iccEntry + 4), 3144u);
  EXPECT_EQ(read32(file, iccEntry + 8), 204u);
  EXPECT_EQ(read32(file, 10 + 5 * 12 + 8), 3348u);  // strip offset
  EXPECT_EQ(read32(file, 188), 300000u);
  EXPECT_EQ(read32(file, 196), 300000u);
  EXPECT_EQ(file.size(), 3348u + 6u);
  EXPECT_EQ(file[204], 0xAB);

  // An empty profile still gets its entry, with count 0, unlike nullopt.
  auto empty = TIFFWriter::rgb({1, 2, 3}, 1, 1, 72.5, std::vector<std::uint8_t>{});
  EXPECT_EQ(read32(empty, 10 + 13 * 12 + 4), 0u);
  EXPECT_EQ(read32(empty, 10 + 5 * 12 + 8), 204u);
  EXPECT_EQ(read32(empty, 188), 72500u);
  EXPECT_EQ(empty.size(), 207u);
}

TEST(TIFFWriter, EmptyImageAndLimits) {
  EXPECT_EQ(TIFFWriter::rgb({}, 0, 5, 180, std::nullopt).size(), 192u);
  EXPECT_THROW(TIFFWriter::rgb({1, 2}, 1, 1, 180, std::nullopt), TIFFWriter::LimitError);
  EXPECT_THROW(TIFFWriter::rgb({1, 2, 3}, 1, 1, -1, std::nullopt), TIFFWriter::LimitError);
  // The resolution is stored in thousandths as a 32-bit number, which 5e9 exceeds.
  EXPECT_THROW(TIFFWriter::rgb({1, 2, 3}, 1, 1, 5e9, std::nullopt), TIFFWriter::LimitError);
  EXPECT_THROW(TIFFWriter::rgb({}, -1, 1, 180, std::nullopt), TIFFWriter::LimitError);
}
