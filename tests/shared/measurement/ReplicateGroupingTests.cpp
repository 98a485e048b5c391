/*
 * Checks how repeated readings of a step wedge are reduced to one colour per step, and how a
 * 256-patch chart is put into patch order. The readings are synthetic, so the expected values can
 * be worked out by hand. For wedges, the number of readings gives steps and replicates, candidate
 * groupings are averaged, and the steadiest one supplies both the result and the score that
 * decides confidence. For charts, the smoother of two orientations is taken, and the wrong number
 * of patches gives no result at all.
 */
#include "shared/measurement/EncodedChartOrder.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace shared;
namespace RG = shared::ReplicateGrouping;
namespace ECO = shared::EncodedChartOrder;

namespace {

// Empty names leave grouping with nothing but the reading order, which here is the position in the
// list.
std::vector<LocatedLabSample> unnamed(const std::vector<double>& lightness) {
  std::vector<LocatedLabSample> samples;
  for (std::size_t i = 0; i < lightness.size(); ++i)
    samples.push_back({"", static_cast<int>(i), CIELab::fromL(lightness[i])});
  return samples;
}

std::vector<double> lightnessOf(const std::vector<CIELab>& values) {
  std::vector<double> L;
  for (const auto& v : values) L.push_back(v.L);
  return L;
}

}  // namespace

TEST(ReplicateGrouping, DetectStructureTable) {
  struct Case {
    long long count;
    RG::StepStructure expected;
  };
  // The expected pair is steps, then readings per step: 63 is 21 steps read 3 times. Divisibility
  // alone is not enough: 100 could be 50 times 2 but stays 100 single readings.
  for (const Case& c : {Case{22, {11, 2}}, Case{33, {11, 3}}, Case{42, {21, 2}}, Case{63, {21, 3}},
                        Case{256, {128, 2}}, Case{384, {128, 3}}, Case{1024, {256, 4}}, Case{258, {129, 2}},
                        Case{512, {256, 2}}, Case{11, {11, 1}}, Case{7, {7, 1}}, Case{100, {100, 1}},
                        Case{0, {0, 1}}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(RG::detectStructure(c.count), c.expected);
  }
}

TEST(ReplicateGrouping, AverageGroupedDropsAShortLastGroup) {
  const std::vector<CIELab> seven{{1, 3, 0}, {2, 0, 0}, {3, 0, 6}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
  // The first three average to L 2, a 1, b 2 and the next three to L 5; the seventh has no full
  // group and is left out instead of being averaged alone.
  EXPECT_EQ(RG::averageGrouped(seven, 3), (std::vector<CIELab>{{2, 1, 2}, {5, 0, 0}}));
  EXPECT_TRUE(RG::averageGrouped({{1, 0, 0}, {2, 0, 0}}, 3).empty());
}

TEST(ReplicateGrouping, MonotonicScoreTable) {
  struct Case {
    std::vector<double> L;
    double score;
  };
  // The score is the share of neighbouring pairs that go the prevailing way, up or down: 10, 20,
  // 15, 30 rises twice in three pairs, so 2/3. With fewer than two values there are no pairs and
  // the score is 0.
  for (const Case& c : {Case{{90, 80, 70}, 1.0}, Case{{90, 95, 70}, 0.5}, Case{{10, 20, 15, 30}, 2.0 / 3},
                        Case{{50, 40, 50}, 0.5}, Case{{50}, 0.0}, Case{{}, 0.0}}) {
    std::vector<CIELab> values;
    for (double L : c.L) values.push_back(CIELab::fromL(L));
    EXPECT_DOUBLE_EQ(RG::monotonicScore(values), c.score);
  }
}

TEST(ReplicateGrouping, OneReadingPerStepIsOnlySortedAndConfident) {
  std::vector<double> L;
  // 5 and 21 share no factor, so each multiple of 4 from 0 to 80 occurs exactly once, in scrambled
  // order.
  for (int i = 0; i < 21; ++i) L.push_back((i * 5) % 21 * 4.0);
  const auto detection = RG::detectAndAverage(unnamed(L));
  ASSERT_EQ(detection.averaged.size(), 21u);
  EXPECT_DOUBLE_EQ(detection.averaged.front().L, 80);
  EXPECT_DOUBLE_EQ(detection.averaged.back().L, 0);
  EXPECT_EQ(detection.score, 1.0);
  EXPECT_TRUE(detection.confident);
}

TEST(ReplicateGrouping, TwoPassesOfAFallingWedgeAreGroupedInPasses) {
  std::vector<double> L;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 21; ++s) L.push_back(95.0 - 4.0 * s + pass * 0.2);
  const auto detection = RG::detectAndAverage(unnamed(L));
  ASSERT_EQ(detection.averaged.size(), 21u);
  // A score of 1.0 shows that the pass grouping won. Side by side, the first ten pairs fall from
  // 93 to 21, then 15 and 95.2 average to 55.1 and the next pair to 89.2: two rises in 20
  // neighbours, which scores 0.9.
  EXPECT_DOUBLE_EQ(detection.score, 1.0);
  EXPECT_TRUE(detection.confident);
  for (int s = 0; s < 21; ++s) EXPECT_NEAR(detection.averaged[s].L, 95.1 - 4.0 * s, 1e-9);
}

TEST(ReplicateGrouping, NamedReadingsTryRowsAndColumns) {
  // An 11-step wedge read twice, written column by column but named by row:
  // row A holds the first replicate of every step, row B the second.
  std::vector<LocatedLabSample> samples;
  int read = 0;
  for (int column = 1; column <= 11; ++column)
    for (const char* row : {"A", "B"}) {
      // Read order zig-zags so neither reading-order grouping is steady.
      const double L = 90.0 - 8.0 * (column - 1) + (row[0] == 'B' ? 0.4 : 0.0);
      // 13 and 22 share no factor, so the read indexes are a permutation of 0 to 21 without
      // duplicates.
      samples.push_back({std::string(row) + std::to_string(column), (read * 13) % 22, CIELab::fromL(L)});
      ++read;
    }
  const auto detection = RG::detectAndAverage(samples);
  EXPECT_TRUE(detection.confident);
  ASSERT_EQ(detection.averaged.size(), 11u);
  EXPECT_NEAR(detection.averaged[0].L, 90.2, 1e-9);
  EXPECT_NEAR(detection.averaged[10].L, 10.2, 1e-9);
}

TEST(ReplicateGrouping, OneUnparsableNameLeavesOnlyReadingOrderAndMayNotBeConfident) {
  // Two readings per step, scrambled in reading order, named so rows would
  // give a perfect wedge; one empty name takes rows and columns away.
  std::vector<LocatedLabSample> samples;
  for (int s = 0; s < 11; ++s)
    for (int r = 0; r < 2; ++r) {
      const int position = s * 2 + r;
      samples.push_back({"A" + std::to_string(position + 1), (position * 7) % 22, CIELab::fromL(90.0 - 8.0 * s)});
    }
  // With all names readable, A1 to A22 in name order put the two equal readings of a step next to
  // each other, so the scrambled reading order does no harm.
  EXPECT_TRUE(RG::detectAndAverage(samples).confident);
  samples[5].sampleName = "";
  const auto detection = RG::detectAndAverage(samples);
  EXPECT_FALSE(detection.confident);
  EXPECT_LT(detection.score, 0.9);
  EXPECT_EQ(detection.averaged.size(), 11u);
}

TEST(ReplicateGrouping, ThresholdIsInclusive) {
  // 22 readings side by side, one step out of line: score 9 / 10, and the
  // pass grouping ties at 9 / 10, so side by side (tried first) stays.
  std::vector<double> L;
  // Step 5 would be 50 but is 100, so the averages run 58, 100, 42: one rise among ten
  // neighbouring pairs.
  for (int s = 0; s < 11; ++s) L.insert(L.end(), 2, s == 5 ? 100.0 : 90.0 - 8.0 * s);
  const auto detection = RG::detectAndAverage(unnamed(L));
  EXPECT_EQ(detection.score, 0.9);
  EXPECT_TRUE(detection.confident);
  // The averages are sorted light to dark after scoring, which is why 100 comes first although it
  // was the sixth step; the score still reflects the order before sorting.
  EXPECT_EQ(lightnessOf(detection.averaged), (std::vector<double>{100, 90, 82, 74, 66, 58, 42, 34, 26, 18, 10}));
  EXPECT_FALSE(RG::detectAndAverage(unnamed(L), 0.91).confident);
}

TEST(ReplicateGrouping, ClusterByLuminanceSortsThenGroups) {
  // Sorting by lightness first makes 96 and 95 neighbours, giving 95.5, wherever they were read.
  // Three readings are no replicate count, so they are just sorted.
  const auto clustered = RG::clusterByLuminance(unnamed({10, 90, 11, 89, 50, 51, 30, 31, 70, 71, 20, 21, 40, 41, 60,
                                                         61, 80, 81, 95, 96, 5, 6}));
  EXPECT_EQ(lightnessOf(clustered), (std::vector<double>{95.5, 89.5, 80.5, 70.5, 60.5, 50.5, 40.5, 30.5, 20.5,
                                                         10.5, 5.5}));
  EXPECT_EQ(lightnessOf(RG::clusterByLuminance(unnamed({1, 3, 2}))), (std::vector<double>{3, 2, 1}));
}

TEST(EncodedChartOrder, TransposeAndRoughness) {
  std::vector<CIELab> grid;
  for (int i = 0; i < 256; ++i) grid.push_back(CIELab(i, i % 16, 0));
  const auto t = ECO::transposed(grid);
  EXPECT_EQ(t[1], grid[16]);
  EXPECT_EQ(t[16], grid[1]);
  EXPECT_EQ(ECO::transposed(t), grid);
  // Three values are not a full 16 by 16 grid, so transposing returns them as they are. Their
  // neighbour distances are 5 and 0, and the expected 5 shows that roughness is not a mean.
  const std::vector<CIELab> short3{{0, 0, 0}, {3, 4, 0}, {3, 4, 0}};
  EXPECT_EQ(ECO::transposed(short3), short3);
  EXPECT_DOUBLE_EQ(ECO::roughness(short3), 5.0);
  EXPECT_DOUBLE_EQ(ECO::roughness({{1, 1, 1}}), 0.0);
}

TEST(EncodedChartOrder, PatchOrderPicksTheSmootherOrientation) {
  // The chart's steps run down columns: as read (along rows) it is rough.
  std::vector<LocatedLabSample> samples;
  // Lightness falls by 0.3 down a column but by 4.8 along a row. The read index runs against the
  // list order, so the result must follow the index and not the position in the vector.
  for (int i = 0; i < 256; ++i) {
    const int row = i / 16, column = i % 16;
    samples.push_back({"", 255 - i, CIELab::fromL(100.0 - (column * 16 + row) * 0.3)});
  }
  const auto ordered = ECO::patchOrdered(samples);
  ASSERT_TRUE(ordered.has_value());
  std::vector<CIELab> asRead;
  for (int i = 255; i >= 0; --i) asRead.push_back(samples[i].lab);
  EXPECT_EQ(*ordered, ECO::transposed(asRead));
  EXPECT_FALSE(ECO::readsDownColumns(asRead));

  const auto layout = ECO::chartLayout(samples);
  ASSERT_TRUE(layout.has_value());
  // Reading along rows makes the second patch A2; the layout stays in reading order and only the
  // names depend on the orientation.
  EXPECT_EQ((*layout)[0].sampleName, "A1");
  EXPECT_EQ((*layout)[1].sampleName, "A2");
  EXPECT_EQ((*layout)[16].sampleName, "B1");
  EXPECT_EQ((*layout)[0].readIndex, 0);

  samples.pop_back();
  EXPECT_FALSE(ECO::patchOrdered(samples).has_value());
  // Two more samples bring the count from 255 to 257, so one patch too many is refused as well as
  // one too few.
  samples.push_back({"", 0, {}});
  samples.push_back({"", 0, {}});
  EXPECT_FALSE(ECO::patchOrdered(samples).has_value());
}

TEST(EncodedChartOrder, SmoothReadingKeepsOrderAndNamesDownColumns) {
  std::vector<LocatedLabSample> samples;
  // Each reading is 0.3 darker than the last, so the order as read is already the smooth one. It
  // is then taken to run down columns, which makes the second patch B1 and the seventeenth A2.
  for (int i = 0; i < 256; ++i) samples.push_back({"", i, CIELab::fromL(100.0 - i * 0.3)});
  auto ordered = ECO::patchOrdered(samples);
  ASSERT_TRUE(ordered.has_value());
  EXPECT_EQ((*ordered)[1], samples[1].lab);
  const auto layout = ECO::chartLayout(samples);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ((*layout)[1].sampleName, "B1");
  EXPECT_EQ((*layout)[16].sampleName, "A2");
  // One sample named X among 256 is enough for no layout to be given.
  samples[100].sampleName = "X";
  EXPECT_FALSE(ECO::chartLayout(samples).has_value());
}
