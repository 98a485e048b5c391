#include "main/CurveReduction.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tool::ControlPoint;
using tool::CorrectionCurve;
using tool::CurveReduction;
using tool::ErrorBasis;

namespace {

CorrectionCurve sampled(double (*f)(double), int count = 256) {
  std::vector<double> samples;
  for (int k = 0; k < count; ++k) samples.push_back(f(k / double(count - 1)));
  return CorrectionCurve(samples);
}

}  // namespace

TEST(CurveReduction, IdentityReducesToTwoPoints) {
  auto reduced = CurveReduction::reduce(CorrectionCurve::identity());
  EXPECT_EQ(reduced.pointCurve.points, (std::vector<ControlPoint>{{0, 0}, {255, 255}}));
  EXPECT_NEAR(reduced.largestErrorInEightBitSteps, 0, 1e-9);
  EXPECT_NEAR(reduced.denseFitErrorInEightBitSteps, 0, 1e-9);
  EXPECT_EQ(reduced.warning(), std::nullopt);
  EXPECT_TRUE(reduced.meetsTolerance());
}

TEST(CurveReduction, EndPointsRoundHalfAwayFromZero) {
  auto reduced = CurveReduction::reduce(sampled([](double x) { return 0.1 + 0.8 * x; }));
  EXPECT_EQ(reduced.pointCurve.points, (std::vector<ControlPoint>{{0, 26}, {255, 230}}));
  EXPECT_NEAR(reduced.largestErrorInEightBitSteps, 0.5, 1e-6);
  EXPECT_EQ(reduced.warning(), std::nullopt);
}

TEST(CurveReduction, OptionRules) {
  CurveReduction::Options options(0, -1, tool::PointCurveGrid::adobeToneCurvePV2012(),
                                  tool::PointCurveInterpolation::lightroom, 5);
  EXPECT_EQ(options.pointCap, 2);
  EXPECT_EQ(options.toleranceInEightBitSteps, 0);
  EXPECT_EQ(options.errorSampleCount, 16);
  EXPECT_EQ(CurveReduction::Options(5, std::nan("")).toleranceInEightBitSteps, 0);
}

// The inverse of a gamma-2.2 print is a steep curve near black; the greedy
// reduction must reach the tolerance within the cap without reversing.
TEST(CurveReduction, GammaInverseFitsWithinTheCap) {
  auto correction = sampled([](double x) { return std::pow(x, 1 / 2.2); });
  auto reduced = CurveReduction::reduce(correction);
  EXPECT_LE(reduced.pointCurve.count(), 16);
  EXPECT_GT(reduced.pointCurve.count(), 2);
  EXPECT_TRUE(reduced.pointCurve.isNonDecreasing());
  EXPECT_TRUE(reduced.pointCurve.touchesBothCorners());
  EXPECT_EQ(reduced.pointCap, 16);
  for (const auto& point : reduced.pointCurve.points)
    EXPECT_EQ(point.output, std::lround(std::pow(point.input / 255.0, 1 / 2.2) * 255));
}

TEST(CurveReduction, PointCapTwoWarnsWithTheLimit) {
  auto correction = sampled([](double x) { return std::pow(x, 1 / 2.2); });
  auto reduced = CurveReduction::reduce(correction, CurveReduction::Options(2));
  EXPECT_EQ(reduced.pointCurve.count(), 2);
  ASSERT_TRUE(reduced.warning());
  EXPECT_NE(reduced.warning()->find("using 2 control points (the limit in force is 2). The largest miss is "),
            std::string::npos);
  EXPECT_NE(reduced.warning()->find("This one is worth more control points"), std::string::npos);
}

TEST(CurveReduction, FormatLimitSentenceNamesTheGridPositions) {
  // A jump no tone curve can follow: even a point at every input misses.
  auto correction = sampled([](double x) { return x < 0.5 ? 0.0 : 1.0; }, 4096);
  CurveReduction::Options options(300, 1.0, tool::PointCurveGrid(64, 256));
  auto reduced = CurveReduction::reduce(correction, options);
  ASSERT_TRUE(reduced.warning());
  EXPECT_TRUE(reduced.isAtFormatLimit());
  EXPECT_NE(reduced.warning()->find("even a control point at every one of the 64 positions"), std::string::npos);
  // A miss of many steps is not called small.
  EXPECT_GT(reduced.largestErrorInEightBitSteps, 2.0);
  EXPECT_EQ(reduced.warning()->find("small tone error"), std::string::npos);
  EXPECT_NE(reduced.warning()->find("Prints through this preset will show that tone error in that part of the range."),
            std::string::npos);
}

TEST(CurveReduction, ClipAndReversalSentences) {
  auto over = [](double top) {
    std::vector<double> samples;
    for (int k = 0; k < 256; ++k) samples.push_back(k / 255.0 * top);
    return CurveReduction::reduce(CorrectionCurve(samples));
  };
  auto clipped = over(1.004);
  EXPECT_NEAR(clipped.largestClipInEightBitSteps, 1.02, 1e-9);
  ASSERT_TRUE(clipped.warning());
  EXPECT_EQ(clipped.warning()->rfind("The correction asks for values outside what the tone curve can express, off "
                                     "by up to 1.02 of an 8-bit step.", 0),
            0u);
  EXPECT_EQ(over(1.001).warning(), std::nullopt);

  auto falling = CurveReduction::reduce(CorrectionCurve({1, 0}));
  ASSERT_TRUE(falling.warning());
  EXPECT_EQ(*falling.warning(),
            "The reduced curve runs backwards somewhere, which means two different tones would print as one. "
            "Check the measurement for a misread patch.");
}

TEST(CurveReduction, EvenlySpacedPositions) {
  auto five = CurveReduction::evenlySpaced(CorrectionCurve::identity(), 5);
  std::vector<std::int64_t> inputs;
  for (const auto& p : five.pointCurve.points) inputs.push_back(p.input);
  EXPECT_EQ(inputs, (std::vector<std::int64_t>{0, 64, 128, 191, 255}));
  EXPECT_EQ(five.pointCap, 5);
  auto all = CurveReduction::evenlySpaced(CorrectionCurve::identity(), 1000);
  EXPECT_EQ(all.pointCurve.count(), 256);
  EXPECT_EQ(all.pointCap, 256);
}

TEST(CurveReduction, EightBitBasisAgreesWithItself) {
  auto correction = sampled([](double x) { return x * x; });
  CurveReduction::Options options;
  options.errorBasis = ErrorBasis::eightBitLevels;
  auto reduced = CurveReduction::reduce(correction, options);
  EXPECT_EQ(reduced.largestErrorAtEightBitLevels, reduced.largestErrorInEightBitSteps);
  EXPECT_EQ(reduced.errorBasis, ErrorBasis::eightBitLevels);
}

// Lightroom's natural cubic overshoots where a correction bends sharply; points
// whose drawing runs backwards would print two tones as one, and each round of
// the loop would carry the turn on. A correction that never falls is drawn
// never falling, and the rest of its range is still followed.
TEST(CurveReduction, DrawingOfARisingCorrectionNeverFalls) {
  const struct {
    const char* name;
    double (*correction)(double);
    double rootMeanSquare;  // 8-bit steps the drawing may miss by on average
  } cases[] = {
      // The inverse of a print that saturates early: steepest at full ink.
      {"early saturation", [](double x) { return -std::log(1 - x * (1 - std::exp(-4.0))) / 4; }, 1.5},
      // A print that gains slowly, then all at once.
      {"sharp bend", [](double x) { return x < 0.8 ? 0.5 * x : 0.4 + 3 * (x - 0.8); }, 1.5},
      {"gamma inverse", [](double x) { return std::pow(x, 1 / 2.2); }, 1.0},
      // The last level jumps to full ink, as a noisy flat end leaves it: no
      // drawing that never falls reaches it, and the rest must still fit.
      {"jump into full ink", [](double x) { return x < 1 ? 0.8 * std::pow(x, 0.8) : 1.0; }, 5.0},
  };
  for (const auto& c : cases) {
    const auto reduced = CurveReduction::reduce(sampled(c.correction));
    const auto drawing =
        tool::PointCurveInterpolation::render(tool::PointCurveInterpolation::lightroom, reduced.pointCurve, 4081);
    EXPECT_EQ(drawing.fallsMostAt(), std::nullopt) << c.name << " falls near input " << *drawing.fallsMostAt() * 255;
    EXPECT_LE(reduced.rootMeanSquareErrorInEightBitSteps, c.rootMeanSquare) << c.name;
    EXPECT_EQ(reduced.warning().value_or("").find("runs backwards"), std::string::npos) << c.name;
  }
}
