/*
 * Checks the statistics used on calibration readings with small hand-computed inputs: medians,
 * means, a trimmed mean, spread and interpolation. The cases lean on the edges, where empty,
 * mismatched or NaN input must give a defined value instead of failing.
 */
#include "shared/calibration/VLNCalibrationStatistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

using shared::CIELab;
using Stats = shared::VLNCalibrationStatistics;

TEST(VLNCalibrationStatistics, Median) {
  EXPECT_EQ(Stats::median({3, 1, 2}), 2);
  // An even count averages the two middle values: (2 + 3) / 2.
  EXPECT_EQ(Stats::median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(Stats::median({}), 0);
  EXPECT_EQ(Stats::median({7}), 7);
  // A NaN among the values sorts last instead of breaking the sort.
  EXPECT_EQ(Stats::median({std::nan(""), 1, 2}), 2);
}

TEST(VLNCalibrationStatistics, LabMedianAndMeanWorkPerChannel) {
  const auto m = Stats::medianLab({CIELab(1, 9, 5), CIELab(2, 7, 6), CIELab(3, 8, 4)});
  // Each channel is sorted on its own, so the result need not be one of the readings.
  EXPECT_EQ(m, CIELab(2, 8, 5));
  EXPECT_EQ(Stats::medianLab({}), CIELab(0, 0, 0));
  EXPECT_EQ(Stats::meanLab({}), CIELab(0, 0, 0));
  EXPECT_EQ(Stats::meanLab({CIELab(10, 2, -2), CIELab(20, 4, 2)}), CIELab(15, 3, 0));
}

TEST(VLNCalibrationStatistics, TrimmedMeanRejectsOutliersFromTheMedianL) {
  // The median L is 51; 60 lies 9 away and is dropped, leaving (50 + 51) / 2.
  EXPECT_DOUBLE_EQ(Stats::trimmedMeanLab({CIELab(50, 0, 0), CIELab(51, 0, 0), CIELab(60, 0, 0)}).L, 50.5);
  // Both readings lie 10 from the median of 60, so trimming would leave nothing; the result is
  // still 60, not 0.
  EXPECT_DOUBLE_EQ(Stats::trimmedMeanLab({CIELab(50, 0, 0), CIELab(70, 0, 0)}).L, 60);
  EXPECT_DOUBLE_EQ(
      Stats::trimmedMeanLab({CIELab(0, 0, 0), CIELab(0, 0, 0), CIELab(100, 0, 0), CIELab(100, 0, 0)}).L, 50);
  // Exactly the threshold away stays in.
  EXPECT_DOUBLE_EQ(Stats::trimmedMeanLab({CIELab(46, 0, 0), CIELab(50, 0, 0), CIELab(54, 0, 0)}).L, 50);
  // A NaN reading is dropped.
  EXPECT_DOUBLE_EQ(Stats::trimmedMeanLab({CIELab(50, 0, 0), CIELab(52, 0, 0), CIELab(std::nan(""), 0, 0)}).L, 51);
}

TEST(VLNCalibrationStatistics, SpreadAndInterpolation) {
  EXPECT_EQ(Stats::spread({5}), 0);
  EXPECT_EQ(Stats::spread({}), 0);
  EXPECT_EQ(Stats::spread({3, 9, 1}), 8);

  const std::vector<double> xs{0, 10, 20}, ys{100, 50, 0};
  // Outside the range the end values hold; 5 is halfway from 100 to 50, hence 75.
  const std::pair<double, double> cases[] = {{-5, 100}, {5, 75}, {10, 50}, {25, 0}};
  for (auto [x, y] : cases) EXPECT_EQ(Stats::linearInterpolate(x, xs, ys), y) << x;
  // At a repeated x the first of its y values wins.
  EXPECT_EQ(Stats::linearInterpolate(10, {0, 10, 10, 20}, {100, 50, 30, 0}), 50);
  EXPECT_EQ(Stats::linearInterpolate(5, xs, {100, 50}), 0);
  EXPECT_EQ(Stats::linearInterpolate(5, {}, {}), 0);
  EXPECT_EQ(Stats::linearInterpolate(std::nan(""), xs, ys), 0);
}
