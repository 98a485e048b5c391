/*
 * Pins down how a curve held as evenly spaced samples over inputs 0 to 1 is built, evaluated,
 * composed and judged. Curves come from raw samples, percentages or an identity, and are then read
 * back through samples(), value() and the shape measures. Samples may lie outside 0 to 1; it is
 * evaluation that clamps.
 */
#include "main/CorrectionCurve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tool::CorrectionCurve;

TEST(CorrectionCurve, BuildErrorsNameTheFirstFault) {
  try {
    CorrectionCurve({0.5});
    FAIL();
  } catch (const CorrectionCurve::BuildError& error) {
    EXPECT_EQ(error.kind(), CorrectionCurve::BuildError::Kind::tooFewSamples);
    EXPECT_STREQ(error.what(), "a correction curve needs at least 2 samples, got 1");
  }
  const double inf = std::numeric_limits<double>::infinity();
  try {
    // Samples 1 and 2 are both unusable, so index 1 shows the scan stops at the earliest.
    CorrectionCurve({0.0, inf, std::nan("")});
    FAIL();
  } catch (const CorrectionCurve::BuildError& error) {
    EXPECT_EQ(error.index(), 1);
    EXPECT_STREQ(error.what(), "sample 1 is not a finite number (inf)");
  }
  EXPECT_THROW(CorrectionCurve::fromSDNCorrectionArray({50}), CorrectionCurve::BuildError);
}

TEST(CorrectionCurve, BuildsAndEvaluates) {
  EXPECT_EQ(CorrectionCurve::fromSDNCorrectionArray({0, 50, 100}).samples(), (std::vector<double>{0, 0.5, 1}));
  // Counts below 2 are raised to 2.
  EXPECT_EQ(CorrectionCurve::identity(0).samples(), (std::vector<double>{0, 1}));
  EXPECT_EQ(CorrectionCurve::identity(1).samples(), (std::vector<double>{0, 1}));
  auto identity = CorrectionCurve::identity();
  ASSERT_EQ(identity.count(), 256);
  EXPECT_EQ(identity.samples()[51], 51.0 / 255.0);

  // The samples sit at 0, 0.5 and 1, so 0.25 is halfway up the first side.
  CorrectionCurve tent({0, 1, 0});
  EXPECT_DOUBLE_EQ(tent.value(0.25), 0.5);
  EXPECT_DOUBLE_EQ(tent.value(0.75), 0.5);
  EXPECT_EQ(tent.value(-3), 0);
  EXPECT_EQ(tent.value(7), 0);
  EXPECT_EQ(tent.value(std::nan("")), 0);
  EXPECT_EQ(tent.value(std::numeric_limits<double>::infinity()), 0);
}

TEST(CorrectionCurve, RefiningComposesRefinementFirst) {
  CorrectionCurve r({-0.2, 0.3, 1.4});
  // r runs first, giving -0.2, 0.3 and 1.4, which the identity then clamps. The count of 3 comes
  // from r.
  auto refinedIdentity = CorrectionCurve::identity(2).refined(r);
  EXPECT_EQ(refinedIdentity.count(), 3);
  EXPECT_EQ(refinedIdentity.samples(), (std::vector<double>{0, 0.3, 1}));  // identity clamps
  auto refinedByIdentity = r.refined(CorrectionCurve::identity(2));
  EXPECT_EQ(refinedByIdentity.samples(), r.samples());  // unclamped
  EXPECT_EQ(r.refined(r, 1).count(), 2);
  // The input is flipped, so the samples reverse; flipping the output would give 0.9, 0.8, 0.1.
  EXPECT_EQ(CorrectionCurve({0.1, 0.2, 0.9}).composedWithPrecedingInversion().samples(),
            (std::vector<double>{0.9, 0.2, 0.1}));
}

TEST(CorrectionCurve, ShapeAndDistance) {
  EXPECT_FALSE(CorrectionCurve({0, 1.0000001}).isInRange());
  EXPECT_TRUE(CorrectionCurve({0, 1}).isInRange());
  // The fall from 0.4 to 0.3 is the reversal.
  CorrectionCurve wobble({0, 0.4, 0.3, 1});
  EXPECT_NEAR(wobble.largestReversal(), 0.1, 1e-12);
  EXPECT_FALSE(wobble.isNonDecreasing());
  EXPECT_EQ(CorrectionCurve::identity().largestReversal(), 0);
  std::vector<double> higher;
  for (int k = 0; k < 256; ++k) higher.push_back(k / 255.0 + 1.0 / 255.0);
  EXPECT_NEAR(CorrectionCurve::identity().largestDifferenceInEightBitSteps(CorrectionCurve(higher)), 1.0, 1e-9);
}
