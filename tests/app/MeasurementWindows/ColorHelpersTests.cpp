/*
 * Checks separate color and curve helpers against small inputs with results known beforehand. Lab
 * is converted to XYZ on a scale where white has Y 100, repeated passes over a wedge are counted
 * and regrouped patch by patch, ink names are mapped to channel indices, and curves are scaled.
 * The tests share no state and can run in any order.
 */
#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/CurveMath/ScaledCurves.hpp"
#include "VelinorApp/Linearization/ChartOrderDetection.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace app;
using shared::CIELab;

TEST(LabToXYZ, WhiteAndBlack) {
  const auto white = labToXYZ(100, 0, 0);
  // The D50 white point.
  EXPECT_NEAR(white.x, 96.42, 1e-9);
  EXPECT_NEAR(white.y, 100, 1e-9);
  EXPECT_NEAR(white.z, 82.49, 1e-9);
  const auto black = labToXYZ(0, 0, 0);
  EXPECT_NEAR(black.x, 0, 1e-3);
  EXPECT_NEAR(black.y, 0, 1e-3);
  EXPECT_NEAR(black.z, 0, 1e-3);
}

TEST(DetectedReplicateCount, PassesOverAWedge) {
  std::vector<CIELab> wedge;
  for (int i = 0; i < 21; ++i) wedge.push_back(CIELab::fromL(95 - i * 4));
  std::vector<CIELab> threePasses;
  for (int pass = 0; pass < 3; ++pass) threePasses.insert(threePasses.end(), wedge.begin(), wedge.end());
  ASSERT_EQ(detectedReplicateCount(threePasses), std::optional<std::size_t>(3));
  const auto together = deinterleaved(threePasses, 3);
  // Regrouping puts the three readings of a patch side by side: results 0 to 2 are L* 95, 3 to 5
  // are 91.
  for (std::size_t i = 0; i < together.size(); ++i) EXPECT_EQ(together[i], wedge[i / 3]) << i;

  EXPECT_EQ(detectedReplicateCount(wedge), std::nullopt);  // runs one way
  EXPECT_EQ(detectedReplicateCount(std::vector<CIELab>(threePasses.begin(), threePasses.begin() + 5)), std::nullopt);
  // A count of 0, or one that doesn't divide the 63 samples evenly, such as 4, leaves the order as
  // it was.
  EXPECT_EQ(deinterleaved(threePasses, 0), threePasses);
  EXPECT_EQ(deinterleaved(threePasses, 4), threePasses);

}

TEST(InkChannelIndex, ByCurveType) {
  struct Case {
    const char* name;
    CurveType type;
    int index;
  };
  using T = CurveType;
  // The curve type decides which black gets index 0: Photo Black under TonerCurve1, Matte Black
  // under TonerCurve3. Names must match exactly, so a doubled space or capitals give -1.
  const Case cases[] = {
      {"Matte Black", T::GrayCurve1, 0},  {"Matte Black", T::TonerCurve1, 9}, {"Matte Black", T::TonerCurve2, 9},
      {"Matte Black", T::TonerCurve3, 0}, {"Photo Black", T::GrayCurve2, 6},  {"Photo Black", T::TonerCurve1, 0},
      {"Photo Black", T::TonerCurve2, 0}, {"Photo Black", T::TonerCurve3, 6}, {"Black", T::TonerCurve1, 0},
      {"Light Cyan", T::GrayCurve1, 4},   {"Light  Cyan", T::GrayCurve1, -1}, {"LIGHT CYAN", T::GrayCurve1, -1},
      {"Green", T::SharedGrayInk, 9},     {"Gloss", T::NotUsed, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(inkChannelIndex(c.name, c.type), c.index) << c.name;
}

TEST(ScaledCurves, EmptyAndZero) {
  EXPECT_TRUE(scaledCurves({}, 3).empty());
  // A zero factor keeps the number and length of the rows.
  EXPECT_EQ(scaledCurves({{1, 2, 3}, {4}}, 0), (std::vector<std::vector<double>>{{0, 0, 0}, {0}}));
  const std::vector<std::vector<double>> input{{1, 2}};
  EXPECT_EQ(scaledCurves(input, 0.5), (std::vector<std::vector<double>>{{0.5, 1}}));
  EXPECT_EQ(input, (std::vector<std::vector<double>>{{1, 2}}));
}
