/*
 * Checks how a flat list of readings is split into steps and averaged. The averager's constructor
 * does the work: the number of readings gives the layout, the middle of the list tells whether
 * replicates lie side by side or in passes, and the means end up in averagedMeasurements. The two
 * builders make the same values in those two orders, so one set of expected means serves both.
 */
#include "shared/measurement/MeasurementAverager.hpp"

#include <gtest/gtest.h>

using namespace shared;

namespace {

// Replicates of a step are 0.1 apart in L*, well inside the half L* that tells the two orders
// apart.
std::vector<CIELab> sideBySide(int steps, int reps, double stepSize) {
  std::vector<CIELab> values;
  for (int s = 0; s < steps; ++s)
    for (int r = 0; r < reps; ++r) values.emplace_back(95.0 - s * stepSize + r * 0.1, r * 0.2, -s * 0.01);
  return values;
}

std::vector<CIELab> inPasses(int steps, int reps, double stepSize) {
  std::vector<CIELab> values;
  for (int r = 0; r < reps; ++r)
    for (int s = 0; s < steps; ++s) values.emplace_back(95.0 - s * stepSize + r * 0.1, r * 0.2, -s * 0.01);
  return values;
}

}  // namespace

TEST(MeasurementAverager, StepStructureTable) {
  // 22, 33 (11 steps) and multiples of 128 or 256 average every reading.
  struct Case {
    int count;
    int targetSize;
    int samplesPerStep;
  };
  // The count passed in is 0 and the readings are all equal, so the layout can come from nothing
  // but their number. 256 stays 256 single steps, not 128 of two, and 7 fits no layout and gives
  // no averages.
  for (const Case& c : {Case{63, 21, 3}, Case{102, 51, 2}, Case{258, 86, 3}, Case{202, 101, 2}, Case{256, 256, 1},
                        Case{128, 128, 1}, Case{512, 256, 2}, Case{768, 256, 3}, Case{384, 128, 3},
                        Case{387, 129, 3}, Case{22, 11, 2}, Case{33, 11, 3}, Case{231, 21, 11}, Case{7, 0, 1}}) {
    SCOPED_TRACE(c.count);
    const MeasurementAverager averager(0, std::vector<CIELab>(static_cast<std::size_t>(c.count), CIELab::fromL(50)));
    EXPECT_EQ(averager.targetSize, c.targetSize);
    EXPECT_EQ(averager.samplesPerStep, c.samplesPerStep);
    EXPECT_EQ(averager.averagedMeasurements.size(), static_cast<std::size_t>(c.targetSize));
  }
}

TEST(MeasurementAverager, SideBySideAndPassesGiveTheSameSteps) {
  struct Case {
    int steps;
    int reps;
  };
  for (const Case& c : {Case{21, 3}, Case{11, 2}, Case{51, 2}, Case{256, 2}}) {
    SCOPED_TRACE(c.steps * c.reps);
    const double stepSize = 90.0 / c.steps;
    for (const auto& input : {sideBySide(c.steps, c.reps, stepSize), inPasses(c.steps, c.reps, stepSize)}) {
      const MeasurementAverager averager(c.reps, input);
      ASSERT_EQ(averager.averagedMeasurements.size(), static_cast<std::size_t>(c.steps));
      // For three replicates the offsets 0, 0.1 and 0.2 have the mean 0.1, which is (3 - 1) *
      // 0.05.
      const double meanOffset = (c.reps - 1) * 0.05;
      for (int s = 0; s < c.steps; s += 5) {
        EXPECT_NEAR(averager.averagedMeasurements[s].L, 95.0 - s * stepSize + meanOffset, 1e-9);
        EXPECT_NEAR(averager.averagedMeasurements[s].a, (c.reps - 1) * 0.1, 1e-9);
        EXPECT_NEAR(averager.averagedMeasurements[s].b, -s * 0.01, 1e-9);
      }
    }
  }
}

TEST(MeasurementAverager, MiddleWindowDecidesAndHalfAnLStarCountsAsPasses) {
  MeasurementAverager averager(2, sideBySide(21, 2, 4.0));
  // The two middle readings are both 10, so the 10.9 at the end has no say. Further down, 10 and
  // 10.99 lie 0.495 from their mean and still count as side by side.
  EXPECT_TRUE(averager.areSamplesSorted({10, 10, 10, 10.9}));
  // Window of two at position 1: 10 and 11, mean 10.5 lies exactly 0.5 away.
  EXPECT_FALSE(averager.areSamplesSorted({0, 10, 11, 0}));
  EXPECT_TRUE(averager.areSamplesSorted({0, 10, 10.99, 0}));
}

TEST(MeasurementAverager, OneReadingPerStepIsUnchanged) {
  // Neighbours are 0.3 L* apart, but with one reading per step none are merged.
  std::vector<CIELab> values;
  for (int i = 0; i < 256; ++i) values.emplace_back(100.0 - i * 0.3, i * 0.01, -i * 0.02);
  EXPECT_EQ(MeasurementAverager(1, values).averagedMeasurements, values);
}

TEST(MeasurementAverager, LocalSamplesAdvanceTheCursor) {
  // The averager keeps its place between calls, so the same list gives three values, then the one
  // left, then none.
  MeasurementAverager averager(3, sideBySide(21, 3, 4.0));
  EXPECT_EQ(averager.getLocalSamples({1, 2, 3, 4}), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(averager.getLocalSamples({1, 2, 3, 4}), (std::vector<double>{4}));
  EXPECT_TRUE(averager.getLocalSamples({1, 2, 3, 4}).empty());
}
