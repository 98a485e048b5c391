/*
 * Compares the output of the ICC encoding helpers with bytes, offsets and sizes worked out by
 * hand. It goes from single numbers through the header and the text tags to XYZ values, lookup
 * tables and ramp scaling. Each test calls the helpers directly, with no profile builder and no
 * state between tests, so a failure here points at the encoding itself.
 */
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include "ICCTestSupport.hpp"

#include <gtest/gtest.h>

using namespace app;
using curvefiles_test::u32;

namespace {

ICCBytes s15(double v) {
  ICCBytes b;
  ICCEncoding::appendS15Fixed16(v, b);
  return b;
}

}  // namespace

TEST(ICCEncoding, FixedPointNumbers) {
  EXPECT_EQ(s15(1.0), (ICCBytes{0x00, 0x01, 0x00, 0x00}));
  // Values are rounded, not cut: 0.9642 × 65536 = 63189.8, which becomes 63190 or 0xF6D6. Numbers
  // outside the signed 16.16 range stop at its ends instead of wrapping.
  EXPECT_EQ(s15(0.9642), (ICCBytes{0x00, 0x00, 0xF6, 0xD6}));
  EXPECT_EQ(s15(0.8249), (ICCBytes{0x00, 0x00, 0xD3, 0x2D}));
  EXPECT_EQ(s15(0.5), (ICCBytes{0x00, 0x00, 0x80, 0x00}));
  EXPECT_EQ(s15(-40000), (ICCBytes{0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(s15(40000), (ICCBytes{0x7F, 0xFF, 0xFF, 0xFF}));
}

TEST(ICCEncoding, Header) {
  const auto h = ICCEncoding::header(1234, "prtr", "RGB ", "Lab ", 0, "FWIC");
  ASSERT_EQ(h.size(), 128u);
  EXPECT_EQ(u32(h, 0), 1234u);
  EXPECT_EQ(u32(h, 8), 0x02100000u);
  EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 24), "prtrRGB Lab ");
  // The date field is a constant, so equal input gives equal bytes. The profile tests depend on
  // this when they compare whole profiles.
  EXPECT_EQ(ICCBytes(h.begin() + 24, h.begin() + 36), (ICCBytes{0x07, 0xE9, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 44), "acspAPPL");
  EXPECT_EQ(u32(h, 68), 0x0000F6D6u);
  EXPECT_EQ(std::string(h.begin() + 80, h.begin() + 84), "FWIC");
  EXPECT_TRUE(std::all_of(h.begin() + 84, h.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(ICCEncoding, TextDescriptions) {
  const auto empty = ICCEncoding::descTag("");
  ASSERT_EQ(empty.size(), 96u);
  EXPECT_EQ(u32(empty, 8), 1u);                    // ASCII count
  // The ASCII count includes the closing zero, so an empty text counts 1. The Unicode count then
  // sits at 12 + 1 + 4 = 17.
  EXPECT_EQ(u32(empty, 17), 1u);                   // Unicode count
  EXPECT_EQ(empty[25], 1);                         // ScriptCode count
  EXPECT_EQ(ICCEncoding::descTag("abcd").size(), 108u);

  const auto long80 = ICCEncoding::descTag(std::string(80, 'x'));
  EXPECT_EQ(u32(long80, 8), 81u);
  const std::size_t script = 12 + 81 + 4 + 4 + 2 * 81;  // ScriptCode code
  // The ScriptCode field has room for 67 bytes, so 80 characters are cut to 66 and a closing zero.
  EXPECT_EQ(long80[script + 2], 67);
  EXPECT_EQ(long80[script + 3 + 65], 'x');
  EXPECT_EQ(long80[script + 3 + 66], 0);

  const auto cafe = ICCEncoding::descTag("Café");
  EXPECT_EQ(std::string(cafe.begin() + 12, cafe.begin() + 16), "Cafe");
  const std::size_t unicode = 12 + 5 + 4 + 4;
  EXPECT_EQ(ICCBytes(cafe.begin() + static_cast<long>(unicode), cafe.begin() + static_cast<long>(unicode) + 8),
            (ICCBytes{0x00, 0x43, 0x00, 0x61, 0x00, 0x66, 0x00, 0xE9}));
  const std::size_t mac = unicode + 10 + 2 + 1;
  EXPECT_EQ(cafe[mac - 1], 5);
  // The accented letter survives as one Mac Roman byte, while the ASCII part above falls back to a
  // plain e.
  EXPECT_EQ(cafe[mac + 3], 0x8E);

  EXPECT_EQ(ICCEncoding::asciiTransliteration("Ölçü — 5×5"), "Olcu - 5x5");
  EXPECT_EQ(ICCEncoding::asciiTransliteration("“Straße” … Øl"), "\"Strasse\" ... Ol");
}

TEST(ICCEncoding, TextXYZAndTables) {
  EXPECT_EQ(ICCEncoding::textTag(std::string(45, 'c')).size(), 56u);
  EXPECT_EQ(ICCEncoding::textTag("abcd").size(), 16u);  // a zero byte always follows
  EXPECT_EQ(ICCEncoding::textTag("é").size(), 12u);     // not ASCII: no bytes
  EXPECT_EQ(ICCEncoding::xyzTag(100, 0, 0), (ICCBytes{0x58, 0x59, 0x5A, 0x20, 0, 0, 0, 0, 0x00, 0x00, 0xF6, 0xD6,
                                                       0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x2D}));
  // L* is clamped to 0 to 100 before the conversion.
  EXPECT_EQ(ICCEncoding::xyzOnD50(-5, 0, 0), ICCEncoding::xyzOnD50(0, 0, 0));
  EXPECT_EQ(ICCEncoding::xyzOnD50(120, 0, 0), ICCEncoding::xyzOnD50(100, 0, 0));
  EXPECT_NEAR(ICCEncoding::xyzOnD50(0, 0, 0)[1], 0.0, 1e-12);
  const std::vector<std::uint16_t> two{0, 65535};
  // 52 header bytes, 3 × 2 × 2 for input tables, 8 × 2 for the grid and 2 × 2 for the output table
  // make 84.
  EXPECT_EQ(ICCEncoding::lut16Tag(3, 1, 2, {two, two, two}, std::vector<std::uint16_t>(8, 0), {two}).size(), 84u);
  // Three input channels need three input tables; two are refused.
  EXPECT_THROW(ICCEncoding::lut16Tag(3, 1, 2, {two, two}, std::vector<std::uint16_t>(8, 0), {two}), std::invalid_argument);
}

TEST(ICCEncoding, MediaRelativeRamps) {
  const std::vector<shared::CIELab> toBlack{{95, 1, 2}, {0, 0, 0}};
  EXPECT_EQ(ICCEncoding::mediaRelative(toBlack), toBlack);
  EXPECT_TRUE(ICCEncoding::mediaRelative({}).empty());
  const auto relative = ICCEncoding::mediaRelative({{20, 1, 1}, {50, 0.5, 1}, {95, 1, 2}});
  // The last sample is taken as the paper and becomes exact white, so callers must put it last.
  EXPECT_EQ(relative.back(), shared::CIELab(100, 0, 0));
  EXPECT_GT(relative[0].L, 20);
}
