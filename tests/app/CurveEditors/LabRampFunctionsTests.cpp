/*
 * Checks the numeric helpers behind the Lab ramps and the decoding of curve file text. The ramp
 * functions are compared with values worked out by hand, including the empty, single-value and
 * flat ramps where a division by zero threatens. The decoder is given bytes that read differently
 * under each encoding.
 */
#include "VelinorApp/CurveEditors/CurveFileText.hpp"
#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"
#include "VelinorApp/CurveMath/ResampleLabPairs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using shared::CIELab;

TEST(LabRampFunctions, XyzToLabOnTheD50White) {
  const CIELab white = app::xyzToLab(96.42, 100, 82.49);
  EXPECT_NEAR(white.L, 100, 1e-9);
  EXPECT_NEAR(white.a, 0, 1e-9);
  EXPECT_NEAR(white.b, 0, 1e-9);
  // Zero takes the linear segment, where 116 * (16 / 116) - 16 comes to 0.
  const CIELab black = app::xyzToLab(0, 0, 0);
  EXPECT_NEAR(black.L, 0, 1e-9);
  EXPECT_NEAR(black.a, 0, 1e-9);
  EXPECT_NEAR(black.b, 0, 1e-9);
  // tY = 0.005 lies on the linear segment.
  EXPECT_NEAR(app::xyzToLab(0.4821, 0.5, 0.41245).L, 116 * (7.787 * 0.005 + 16.0 / 116) - 16, 1e-9);
}

TEST(LabRampFunctions, LightnessPercentFollowsTheRampEitherWay) {
  const auto falling = app::lightnessPercentPairs({CIELab(95, 1, 2), CIELab(50, 3, 4), CIELab(10, 5, 6)});
  ASSERT_EQ(falling.size(), 3u);
  EXPECT_NEAR(falling[0].L, 100, 1e-9);
  // Each value is placed between the last and the first: (50 - 10) / (95 - 10) is about 47%. Since
  // the first always counts as 100, a rising ramp gives falling percentages as well.
  EXPECT_NEAR(falling[1].L, 40.0 / 85 * 100, 1e-9);
  EXPECT_NEAR(falling[2].L, 0, 1e-9);
  EXPECT_EQ(falling[1].a, 3);
  EXPECT_EQ(falling[1].b, 4);
  const auto rising = app::lightnessPercentPairs({CIELab(10, 0, 0), CIELab(50, 0, 0), CIELab(95, 0, 0)});
  EXPECT_NEAR(rising[0].L, 100, 1e-9);
  EXPECT_NEAR(rising[2].L, 0, 1e-9);
}

TEST(LabRampFunctions, LightnessPercentOfAFlatRampIsFullNotNaN) {
  // Flat means that first and last are equal, which would make the divisor 0. A single value is
  // its own last, and the second ramp counts as flat despite the 80 in its middle.
  for (const auto& ramp : {std::vector<CIELab>{CIELab(50, 1, 1)}, {CIELab(40, 0, 0), CIELab(80, 0, 0), CIELab(40, 2, 3)}}) {
    const auto result = app::lightnessPercentPairs(ramp);
    ASSERT_EQ(result.size(), ramp.size());
    for (const auto& v : result) EXPECT_EQ(v.L, 100);
  }
}

TEST(LabRampFunctions, ResampledRampStartsAtItsFirstValueAndStopsShortOfTheLast) {
  std::vector<CIELab> ramp;
  for (int i = 0; i <= 20; ++i) ramp.emplace_back(95 - 4.5 * i, 0.1 * i, -0.2 * i);
  const auto result = app::resampleLabPairs(ramp, 101);
  ASSERT_EQ(result.size(), 101u);
  EXPECT_NEAR(result[0].L, 95, 1e-9);
  EXPECT_NEAR(result[0].b, 0, 1e-9);
  // The last sample does not reach the ramp's final 5, so callers can't take it for the end value.
  EXPECT_GT(result[100].L, ramp.back().L);
  EXPECT_TRUE(app::resampleLabPairs({}, 101).empty());
  const auto single = app::resampleLabPairs({CIELab(50, 1, 2)}, 5);
  ASSERT_EQ(single.size(), 5u);
  for (const auto& v : single) EXPECT_EQ(v.L, 50);
}

TEST(CurveFileText, DecodingFallsBackByTheHighByteCounts) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // Valid UTF-8 wins. Otherwise Mac Roman needs more C1 bytes than HI ones; in the last row 0x80
  // is C1 and 0xE9 is HI, one each.
  const std::vector<Case> cases = {
      {{'c', 'a', 'f', 0xC3, 0xA9}, "caf\xC3\xA9"},         // UTF-8
      {{'c', 'a', 'f', 0xE9}, "caf\xC3\xA9"},               // HI 1, C1 0: Windows-1252
      {{'c', 'a', 'f', 0x8E}, "caf\xC3\xA9"},               // HI 0, C1 1: Mac Roman
      {{'c', 0x80, 0xE9}, "c\xE2\x82\xAC\xC3\xA9"},          // a tie goes to Windows-1252
  };
  for (const auto& c : cases) EXPECT_EQ(app::decodeText(c.bytes), c.text);
}

}  // namespace
