/*
 * Checks the object that holds a measurement's raw cells, readings and averages. Its constructor
 * splits the lines into cells and takes forLinearization from the usage; the tests put the
 * readings in themselves. The last tests cover readings that wait for a reference:
 * applyReference() groups them by device value and ends the wait, while averageWithoutReference()
 * groups them by lightness and leaves them waiting.
 */
#include "shared/measurement/MeasurementData.hpp"

#include <gtest/gtest.h>

using namespace shared;

namespace {

std::vector<CIELab> grays(std::size_t count) {
  std::vector<CIELab> values;
  // L* runs from 100 down to 1 and then starts again, so it stays in range for counts above 100.
  for (std::size_t i = 0; i < count; ++i) values.push_back(CIELab::fromL(100.0 - static_cast<double>(i % 100)));
  return values;
}

}  // namespace

TEST(MeasurementData, StartsEmptyAndTakesLinearizationFromUsage) {
  struct Case {
    MeasurementDataUsage usage;
    bool forLinearization;
  };
  // Go by the table and not by the names: v3MultiChannelLinearization does not set
  // forLinearization.
  for (const Case& c : {Case{MeasurementDataUsage::Partitioning, false}, Case{MeasurementDataUsage::Correction, true},
                        Case{MeasurementDataUsage::v3MultiChannelLinearization, false},
                        Case{MeasurementDataUsage::v3Encoded, false},
                        Case{MeasurementDataUsage::TransmissiveCorrection, true},
                        Case{MeasurementDataUsage::ICCProfiling, false},
                        Case{MeasurementDataUsage::SorvaneDN86x3, true}}) {
    const MeasurementData data({}, c.usage);
    EXPECT_EQ(data.usage, c.usage);
    EXPECT_EQ(data.forLinearization, c.forLinearization);
    EXPECT_EQ(data.samplesPerStep, 1);
    EXPECT_EQ(data.labLIndex, 0);
    // With no lines rawData is an empty list, not an absent one.
    ASSERT_TRUE(data.rawData.has_value());
    EXPECT_TRUE(data.rawData->empty());
    EXPECT_TRUE(data.measuredLab.empty());
    EXPECT_TRUE(data.rawStringMeasurement2DArray.empty());
    EXPECT_TRUE(data.averagedMeasurements.empty());
    EXPECT_TRUE(data.deviceSamples.empty());
    EXPECT_TRUE(data.allLocatedSamples.empty());
    EXPECT_FALSE(data.requiresReferenceSelection);
    EXPECT_FALSE(data.pendingLocatedSamples.has_value());
    EXPECT_EQ(data.getAveragedSampleNum(), 0);
  }
}

TEST(MeasurementData, SplitsEveryLineAtEveryTabKeepingEmptyCells) {
  const MeasurementData data({"A1\t50.1\t\t2.0", "", "one"}, MeasurementDataUsage::Correction);
  ASSERT_EQ(data.rawStringMeasurement2DArray.size(), 3u);
  EXPECT_EQ(data.rawStringMeasurement2DArray[0], (std::vector<std::string>{"A1", "50.1", "", "2.0"}));
  // An empty line still has one cell, so rows keep their places and a row's first cell can be
  // read.
  EXPECT_EQ(data.rawStringMeasurement2DArray[1], (std::vector<std::string>{""}));
  EXPECT_EQ(data.rawStringMeasurement2DArray[2], (std::vector<std::string>{"one"}));
  EXPECT_EQ(*data.rawData, (std::vector<std::string>{"A1\t50.1\t\t2.0", "", "one"}));
}

TEST(MeasurementData, ReplicatesPerStepLastPassingTestWins) {
  struct Case {
    std::size_t count;
    int replicates;
  };
  // 258 can be 129 steps of two or 86 of three. The answer here is two, while MeasurementAverager
  // takes three, and 384 gives 1 here but 3 there, so one cannot stand in for the other. An empty
  // list gives 0, which a caller must not divide by.
  for (const Case& c : {Case{63, 3}, Case{22, 2}, Case{33, 3}, Case{128, 1}, Case{256, 1}, Case{258, 2}, Case{512, 2},
                        Case{100, 1}, Case{384, 1}, Case{0, 0}, Case{7, 1}}) {
    SCOPED_TRACE(c.count);
    MeasurementData data({}, MeasurementDataUsage::Correction);
    data.measuredLab = grays(c.count);
    EXPECT_EQ(data.getAveragedSampleNum(), c.replicates);
  }
}

TEST(MeasurementData, LocatedSamplesAndSeparatedColumns) {
  const std::vector<CIELab> values{{90, 1, 2}, {50, -1, 0}, {10, 0, 3}};
  const auto located = MeasurementData::makeLocatedSamples(values);
  ASSERT_EQ(located.size(), 3u);
  // readIndex is the place in the list, so the reading order can still be told after samples are
  // regrouped. Bare L*a*b* values carry no name.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(located[i].readIndex, i);
    EXPECT_EQ(located[i].sampleName, "");
    EXPECT_EQ(located[i].lab, values[i]);
  }
  const auto columns = MeasurementData::separateLab(values);
  EXPECT_EQ(columns[0], (std::vector<double>{90, 50, 10}));
  EXPECT_EQ(columns[1], (std::vector<double>{1, -1, 0}));
  EXPECT_EQ(columns[2], (std::vector<double>{2, 0, 3}));
}

TEST(MeasurementData, ApplyReferenceRegroupsPendingReadingsByDevice) {
  MeasurementData data({}, MeasurementDataUsage::Correction);
  data.averagedMeasurements = {CIELab::fromL(1)};
  data.requiresReferenceSelection = true;
  // Without pending readings nothing changes.
  EXPECT_EQ(data.applyReference({{"A1", 0}}), std::vector<CIELab>{CIELab::fromL(1)});
  EXPECT_TRUE(data.requiresReferenceSelection);
  EXPECT_EQ(data.averageWithoutReference(), std::vector<CIELab>{CIELab::fromL(1)});

  data.pendingLocatedSamples = std::vector<LocatedLabSample>{
      {"A1", 0, {20, 0, 0}}, {"A2", 1, {80, 2, 0}}, {"A1", 2, {22, 0, 0}}, {"ZZ", 3, {50, 0, 0}}};
  // Both A1 readings belong to device value 0 and average to (20 + 22) / 2 = 21. ZZ is not in the
  // reference and is left out.
  const auto averaged = data.applyReference({{"A1", 0}, {"A2", 100}});
  EXPECT_EQ(averaged, (std::vector<CIELab>{{80, 2, 0}, {21, 0, 0}}));
  EXPECT_EQ(data.averagedMeasurements, averaged);
  EXPECT_FALSE(data.requiresReferenceSelection);
  // The pending readings are all kept, ZZ among them, so another reference can be applied
  // afterwards, as the next call does.
  EXPECT_EQ(data.pendingLocatedSamples->size(), 4u);

  data.requiresReferenceSelection = true;
  // An empty reference matches nothing but still counts as a choice: the averages become empty and
  // the flag is cleared.
  EXPECT_TRUE(data.applyReference({}).empty());
  EXPECT_FALSE(data.requiresReferenceSelection);
}

TEST(MeasurementData, AverageWithoutReferenceClustersByLuminanceAndStaysPending) {
  MeasurementData data({}, MeasurementDataUsage::Correction);
  std::vector<LocatedLabSample> pending;
  // 22 readings: 11 steps of 2, given in a scrambled order.
  for (int i = 0; i < 22; ++i) pending.push_back({"", i, CIELab::fromL(static_cast<double>((i * 7) % 11) * 10 + (i >= 11 ? 1 : 0))});
  data.pendingLocatedSamples = pending;
  data.requiresReferenceSelection = true;
  const auto averaged = data.averageWithoutReference();
  ASSERT_EQ(averaged.size(), 11u);
  // Each step is read once in either half of the 22, and the second half is 1 lighter. The
  // lightest step is therefore the mean of 100 and 101, and the others follow 10 apart.
  for (std::size_t s = 0; s < 11; ++s) EXPECT_DOUBLE_EQ(averaged[s].L, 100.5 - 10.0 * static_cast<double>(s));
  // Clustering does not settle the matter: the flag and the readings stay, so applyReference() can
  // still be used.
  EXPECT_TRUE(data.requiresReferenceSelection);
  EXPECT_TRUE(data.pendingLocatedSamples.has_value());
}
