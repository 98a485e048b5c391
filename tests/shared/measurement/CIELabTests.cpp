/*
 * Pins the arithmetic and text forms of a Lab value: comparison, JSON, the debug text, conversion
 * to and from density, conversion from sRGB, and the tab-separated table. Expected numbers are
 * given to a few decimals, and the tolerances follow from that. The edge cases show what comes out
 * for NaN, a missing value, zero or negative lightness and an empty list.
 */
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/LabDataToString.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

#include "platform/core/Error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using shared::CIELab;

TEST(CIELab, EqualityUsesAllFieldsButOrderingOnlyLightness) {
  // Same L*, different a*: neither value is less, yet they are not equal. Code that sorts or
  // merges by `<` must not take such a tie for equality.
  const CIELab x(50, 1, 0), y(50, 2, 0);
  EXPECT_FALSE(x == y);
  EXPECT_FALSE(x < y);
  EXPECT_FALSE(y < x);
  EXPECT_TRUE(x <= y);
  EXPECT_TRUE(x >= y);
  EXPECT_TRUE(CIELab(40, 0, 0) < CIELab(50, 9, 9));
  // NaN compares false both ways, so it has no place in an order; `std::sort` needs lists without
  // it.
  const CIELab nan(std::numeric_limits<double>::quiet_NaN(), 0, 0);
  EXPECT_FALSE(nan < x);
  EXPECT_FALSE(nan > x);
}

TEST(CIELab, JSONRoundTripAndMissingKey) {
  const CIELab lab(52.5, -1.25, 3);
  const auto json = lab.toJSON();
  EXPECT_EQ(json.dump(), R"({"L":52.5,"a":-1.25,"b":3.0})");
  EXPECT_EQ(CIELab::fromJSON(nlohmann::json::parse(json.dump())), lab);
  // Key order does not matter, unknown keys are ignored and whole numbers are accepted, but a
  // number given as a string is not.
  EXPECT_EQ(CIELab::fromJSON(nlohmann::json::parse(R"({"b":1,"x":"y","a":2,"L":3})")), CIELab(3, 2, 1));
  EXPECT_THROW(CIELab::fromJSON(nlohmann::json::parse(R"({"L":1,"a":2})")), platform::DecodingError);
  EXPECT_THROW(CIELab::fromJSON(nlohmann::json::parse(R"({"L":"1","a":2,"b":3})")), platform::DecodingError);
}

TEST(CIELab, DebugDescriptionSignsAStarAndBStar) {
  EXPECT_EQ(CIELab(50, 0, -3.456).debugDescription(), "L*: 50.00 a*: +0.00 b*: -3.46");
}

TEST(CIELab, DensityConversionsTable) {
  struct Case { double L; double density; };
  // L* 50 gives Y = (66 / 116)^3 = 0.1842, and -log10 of that is 0.7347. The values 8 and 7.99 lie
  // on both sides of the point where L* changes from its cube to its linear part, so a jump there
  // would show.
  for (const Case& c : {Case{100, 0}, Case{50, 0.7347}, Case{8, 2.0527}, Case{7.99, 2.0533}}) {
    SCOPED_TRACE(c.L);
    EXPECT_NEAR(*CIELab::logD(CIELab::fromL(c.L)), c.density, 5e-5);
  }
  EXPECT_FALSE(CIELab::logD(std::nullopt).has_value());
  // Zero lightness means zero luminance and an infinite density; a negative one has no logarithm
  // and gives NaN. Callers have to expect both.
  EXPECT_TRUE(std::isinf(*CIELab::logD(CIELab::fromL(0))));
  EXPECT_TRUE(std::isnan(*CIELab::logD(CIELab::fromL(-1))));

  // Density 1 is Y = 0.1, so L* = 116 * 0.4642 - 16 = 37.842. Densities 2.5 and 3 fall in the
  // linear part: 0.001 * 903.3 = 0.903.
  for (const Case& c : {Case{100, 0}, Case{37.842, 1}, Case{8.991, 2}, Case{2.856, 2.5}, Case{0.903, 3}}) {
    SCOPED_TRACE(c.density);
    const double L = shared::convertDensityToLab(c.density);
    EXPECT_NEAR(L, c.L, 5e-4);
    EXPECT_NEAR(*CIELab::logD(CIELab::fromL(L)), c.density, 1e-3);
  }
}

TEST(LabValueConvertion, SRGBToLabOnD65) {
  auto white = shared::LabValueConvertion::convertRGBtoLAB({1, 1, 1});
  EXPECT_NEAR(white[0], 100.0, 1e-9);
  // White comes out very slightly off neutral, so a* and b* are checked around small non-zero
  // values.
  EXPECT_NEAR(white[1], 0.005, 0.003);
  EXPECT_NEAR(white[2], -0.010, 0.003);
  auto black = shared::LabValueConvertion::convertRGBtoLAB({0, 0, 0});
  EXPECT_NEAR(black[0], 0, 1e-9);
  EXPECT_NEAR(black[1], 0, 1e-9);
  EXPECT_NEAR(black[2], 0, 1e-9);
  shared::LabValueConvertion gray(shared::ColorSample{{0.5, 0.5, 0.5}});
  EXPECT_NEAR(gray.labL, 53.389, 1e-3);
  ASSERT_TRUE(gray.cielab.has_value());
  EXPECT_EQ(gray.cielab->L, gray.labL);
}

TEST(LabDataToString, HeaderRunningGrayAndRows) {
  EXPECT_EQ(*shared::LabDataToString({}).labString, "GRAY\tLab_L\tA\tB\n");
  // A single row gets gray 0.00; the even spacing of the next case, 0 to 100 over the rows, has no
  // step to divide by here.
  EXPECT_EQ(*shared::LabDataToString({CIELab(95.5, 0.1, -0.25)}).labString,
            "GRAY\tLab_L\tA\tB\n0.00\t95.500\t0.100\t-0.250\n");
  EXPECT_EQ(*shared::LabDataToString({CIELab(90, 0, 0), CIELab(50, 0, 0), CIELab(10, 0, 0)}).labString,
            "GRAY\tLab_L\tA\tB\n0.00\t90.000\t0.000\t0.000\n50.00\t50.000\t0.000\t0.000\n"
            "100.00\t10.000\t0.000\t0.000\n");
}
