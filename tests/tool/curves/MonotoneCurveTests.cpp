/*
 * Tests a curve drawn through given points without reversing between them: what it refuses, how it
 * evaluates and inverts, and how it is resampled. Construction settles a direction and a slope m
 * at each point. Inversion needs a direction, so a flat curve has no inverse. Arguments beyond the
 * ends clamp to the end points in both directions.
 */
#include "main/curves/MonotoneCurve.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tool::MonotoneCurve;
using Kind = MonotoneCurve::BuildError::Kind;

TEST(MonotoneCurve, BuildErrors) {
  // The index is the offending position, except for too few points, where it carries a count.
  struct Case { std::vector<double> x, y; Kind kind; std::int64_t index; const char* text; };
  const double nan = std::nan("");
  // In the last case x also falls at index 1, so finiteness is checked before order. In the one
  // before, the level start sets no direction; the drop to 0.5 does, making 0.7 the reversal.
  const Case cases[] = {
      {{0}, {0}, Kind::tooFewPoints, 1, "a monotone curve needs at least 2 points, got 1"},
      {{0, 1, 2}, {0, 1}, Kind::tooFewPoints, 2, "a monotone curve needs at least 2 points, got 2"},
      {{0, 0.5, 0.5}, {0, 1, 2}, Kind::xNotStrictlyIncreasing, 2,
       "x values must strictly increase: x[2] = 0.5 is not greater than 0.5"},
      {{0, 0.5, 1}, {0, 1, 0.5}, Kind::yNotMonotone, 2,
       "y values must be monotone (non-strict); the run reverses at index 2"},
      {{0, 1, 2, 3}, {1, 1, 0.5, 0.7}, Kind::yNotMonotone, 3,
       "y values must be monotone (non-strict); the run reverses at index 3"},
      {{1, 0, 2}, {0, nan, 1}, Kind::nonFinite, 1, "sample 1 is not finite"},
  };
  // ADD_FAILURE records a miss without leaving the loop, so later cases still run.
  for (const Case& c : cases) {
    try {
      MonotoneCurve curve(c.x, c.y);
      ADD_FAILURE() << c.text;
    } catch (const MonotoneCurve::BuildError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.index(), c.index);
      EXPECT_STREQ(error.what(), c.text);
    }
  }
}

TEST(MonotoneCurve, EvaluatesAndInverts) {
  MonotoneCurve line({0, 1}, {0, 1});
  EXPECT_EQ(line.m, (std::vector<double>{1, 1}));
  EXPECT_DOUBLE_EQ(line.value(0.25), 0.25);
  EXPECT_NEAR(*line.inverse(0.75), 0.75, 1e-12);
  EXPECT_EQ(line.value(-1), 0);
  EXPECT_EQ(line.value(2), 1);
  EXPECT_EQ(*line.inverse(5), 1);
  EXPECT_EQ(*line.inverse(-5), 0);

  MonotoneCurve level({0, 0.5, 1}, {0, 0, 1});
  EXPECT_EQ(level.direction, MonotoneCurve::Direction::increasing);
  // The segments rise at 0 and 2. The middle slope must be 0, or the level stretch would bend.
  EXPECT_EQ(level.m, (std::vector<double>{0, 0, 2}));
  // Every x from 0 to 0.5 gives 0; the inverse returns the lowest.
  EXPECT_EQ(*level.inverse(0), 0);

  MonotoneCurve falling({0, 0.5, 1}, {1, 0.4, 0});
  EXPECT_EQ(falling.direction, MonotoneCurve::Direction::decreasing);
  EXPECT_NEAR(falling.value(*falling.inverse(0.7)), 0.7, 1e-12);
  EXPECT_EQ(falling.yMin(), 0);
  EXPECT_EQ(falling.yMax(), 1);

  MonotoneCurve flat({0, 1, 2}, {3, 3, 3});
  EXPECT_EQ(flat.direction, MonotoneCurve::Direction::flat);
  EXPECT_EQ(flat.m, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(flat.inverse(3), std::nullopt);
}

TEST(MonotoneCurve, SteepDataDoesNotOvershoot) {
  // The segment slopes are 0.1, 8.9 and 0.125. Simply averaging the last two at x = 0.2 would give
  // about 4.5 and push the curve above 1.
  MonotoneCurve steep({0, 0.1, 0.2, 1}, {0, 0.01, 0.9, 1});
  double previous = -1;
  for (int i = 0; i <= 1000; ++i) {
    const double v = steep.value(i / 1000.0);
    EXPECT_GE(v, previous);
    EXPECT_LE(v, 1.0);
    previous = v;
  }
}

TEST(MonotoneCurve, Resampling) {
  MonotoneCurve line({0, 1}, {0, 1});
  EXPECT_EQ(line.quantized16Bit(2), (std::vector<std::uint16_t>{0, 65535}));
  EXPECT_TRUE(line.resampled(0).empty());
  EXPECT_EQ(line.resampled(1), std::vector<double>{0});
  // Values are clamped to 0 and 1 before scaling to 16 bits.
  MonotoneCurve beyond({0, 1}, {-0.5, 1.5});
  EXPECT_EQ(beyond.quantized16Bit(2), (std::vector<std::uint16_t>{0, 65535}));
}
