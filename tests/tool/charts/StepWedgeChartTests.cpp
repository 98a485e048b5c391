/*
 * Builds wedge charts and draws from the seeded generator, then compares the results with
 * published sequences, golden text files and small hand-checked cases. The generator tests read
 * its state to count raw draws, because the arrangement of a chart depends on the seed and on how
 * many draws are used. The chart tests flatten the patches to text or to sorted step lists, so
 * they can tell a changed arrangement from a changed set of steps.
 */
#include "main/charts/StepWedgeChart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

#include "main/charts/SeededGenerator.hpp"
#include "platform/core/Numbers.hpp"
#include "tests/support/TemporaryHome.hpp"

using tool::SeededGenerator;
using tool::StepWedgeChart;

namespace {

// Patches are written in vector order, so a golden comparison pins their order as well as their
// values.
std::string listing(const StepWedgeChart& chart) {
  std::string text;
  for (const auto& p : chart.patches)
    text += std::to_string(p.id) + " " + StepWedgeChart::rawValue(p.role) + " " + std::to_string(p.row) + " " +
            std::to_string(p.col) + " " + platform::shortestDescription(p.percent) + " " + std::to_string(p.dv8) +
            " " + std::to_string(p.stepIndex) + "\n";
  return text;
}

// The stream is not checked: a missing fixture gives an empty string and shows up as a listing
// mismatch.
std::string golden(const std::string& name) {
  std::ifstream in(testsupport::fixturesDir() / "charts" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(SeededGenerator, SplitMix64Sequence) {
  SeededGenerator generator(0);
  EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
  SeededGenerator one(1234567);
  EXPECT_EQ(one.next(), 6457827717110365317ULL);
  EXPECT_EQ(one.next(), 3203168211198807973ULL);
}

TEST(SeededGenerator, BoundedDrawRejectsOnlyAboveTheLimit) {
  // With bound 1 the limit is 2^64 - 1: only that raw draw is redrawn.
  SeededGenerator generator(99);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(generator.next(1), 0);
  // Each raw draw adds the constant to the state, modulo 2^64, so this proves that 100 bounded
  // draws took exactly 100 raw ones.
  EXPECT_EQ(generator.state, 99 + 100 * 0x9E3779B97F4A7C15ULL);
  SeededGenerator a(7), b(7);
  // Equal seeds keep a and b in step only while each bounded draw uses one raw draw.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(10), static_cast<std::int64_t>(b.next() % 10));
}

TEST(SeededGenerator, ShuffleDrawsEvenWithoutASwap) {
  SeededGenerator generator(5);
  std::vector<int> one = {1};
  generator.shuffle(one);
  // A single item needs no draw, so the state stays at the seed.
  EXPECT_EQ(generator.state, 5u);
  std::vector<int> items = {0, 1, 2, 3, 4, 5, 6, 7};
  generator.shuffle(items);
  // Eight items take seven draws, even where an item is swapped with itself.
  EXPECT_EQ(generator.state, 5 + 7 * 0x9E3779B97F4A7C15ULL);
  std::vector<int> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(StepWedgeChart, PresetsMatchTheirGoldenFiles) {
  auto calibration = StepWedgeChart::calibration("Calibration");
  EXPECT_EQ(calibration.cells, 13);
  EXPECT_EQ(listing(calibration), golden("calibration-51x3-seed20260812.txt"));
  auto verification = StepWedgeChart::verification("Verification");
  EXPECT_EQ(verification.cells, 8);
  EXPECT_EQ(listing(verification), golden("verification-13x4-seed20260812.txt"));
  // The name has no influence on the arrangement.
  EXPECT_EQ(listing(StepWedgeChart::calibration("Again")), listing(calibration));
}

TEST(StepWedgeChart, CalibrationPresetShape) {
  auto chart = StepWedgeChart::calibration("C");
  ASSERT_EQ(chart.patches.size(), 169u);
  for (const auto& p : chart.patches) EXPECT_EQ(p.id, p.row * 13 + p.col);
  // The grid has 169 - 4 = 165 cells besides the corners. Three rounds of 51 steps fill 153, and
  // the other 12 go to steps 0 to 11, which therefore have four patches.
  EXPECT_EQ(chart.cellsCarrying(11).size(), 4u);
  EXPECT_EQ(chart.cellsCarrying(12).size(), 3u);
  auto steps = chart.uniqueSteps();
  ASSERT_EQ(steps.size(), 51u);
  EXPECT_EQ(steps[25].percent, 50);
  // 255 * (1 - 0.5) = 127.5 rounds up to 128.
  EXPECT_EQ(steps[25].dv8, 128);
  EXPECT_EQ(steps[1].dv8, 250);
  EXPECT_EQ(steps[49].dv8, 5);
  // The exact double fixes the order of arithmetic: 7 / 50 * 100 gives this value, while 7 * 100 /
  // 50 would give 14.
  EXPECT_EQ(steps[7].percent, 14.000000000000002);
  EXPECT_EQ(steps[29].percent, 57.99999999999999);
  auto verification = StepWedgeChart::verification("V");
  EXPECT_EQ(verification.cellsCarrying(7).size(), 5u);
  EXPECT_EQ(verification.cellsCarrying(8).size(), 4u);
  auto [mean, worst] = chart.replicateSpread();
  EXPECT_GT(mean, worst);
  EXPECT_GT(worst, 0);
}

TEST(StepWedgeChart, SmallestChart) {
  StepWedgeChart chart("tiny", 2, 1);
  EXPECT_EQ(chart.cells, 3);
  std::vector<std::int64_t> centreSteps;
  for (const auto& p : chart.patches)
    if (p.role == StepWedgeChart::Role::center) centreSteps.push_back(p.stepIndex);
  std::sort(centreSteps.begin(), centreSteps.end());
  // Nine cells less four corners leave five, dealt out in turn as 0, 1, 0, 1, 0.
  EXPECT_EQ(centreSteps, (std::vector<std::int64_t>{0, 0, 0, 1, 1}));
  EXPECT_EQ(chart.uniqueSteps(), (std::vector<StepWedgeChart::UniqueStep>{{0, 0, 255}, {1, 100, 0}}));
  for (const auto& p : chart.patches) {
    const bool corner = (p.row == 0 || p.row == 2) && (p.col == 0 || p.col == 2);
    EXPECT_EQ(p.role == StepWedgeChart::Role::corner, corner);
  }
}

TEST(StepWedgeChart, SeedsChangeTheArrangementNotTheSteps) {
  auto a = StepWedgeChart::calibration("C", 1);
  auto b = StepWedgeChart::calibration("C", std::numeric_limits<std::uint64_t>::max());
  EXPECT_NE(a.patches, b.patches);
  auto multiset = [](const StepWedgeChart& chart) {
    std::vector<std::int64_t> steps;
    for (const auto& p : chart.patches) steps.push_back(p.stepIndex);
    std::sort(steps.begin(), steps.end());
    return steps;
  };
  EXPECT_EQ(multiset(a), multiset(b));
}

TEST(StepWedgeChart, BuildErrors) {
  struct Case { std::int64_t steps, replicates; StepWedgeChart::BuildError::Kind kind; const char* text; };
  using Kind = StepWedgeChart::BuildError::Kind;
  // Doubling the largest int64 would overflow, so that request must end as tooManyPatches. Its
  // null text means that the message is not compared.
  const Case cases[] = {
      {1, 0, Kind::tooFewSteps, "a wedge needs at least 2 steps, got 1"},
      {2, 0, Kind::tooFewReplicates, "a wedge needs at least 1 replicate of each step, got 0"},
      {std::numeric_limits<std::int64_t>::max(), 2, Kind::tooManyPatches, nullptr},
  };
  for (const Case& c : cases) {
    try {
      StepWedgeChart chart("x", c.steps, c.replicates);
      ADD_FAILURE();
    } catch (const StepWedgeChart::BuildError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      if (c.text) {
        EXPECT_STREQ(error.what(), c.text);
      }
    }
  }
}

TEST(StepWedgeChart, CorrelationAndSpreadEdges) {
  EXPECT_EQ(StepWedgeChart::correlation({1, 2, 3}, {1, 2}), 0);
  // A constant series has no variance, which would otherwise make the quotient 0 / 0.
  EXPECT_EQ(StepWedgeChart::correlation({1, 1, 1}, {1, 2, 3}), 0);
  EXPECT_EQ(StepWedgeChart::correlation({1}, {1}), 0);
  EXPECT_DOUBLE_EQ(StepWedgeChart::correlation({1, 2, 3}, {2, 4, 6}), 1);
  // 5 steps × 1 replicate on a 3 × 3 grid: every step has a single patch.
  StepWedgeChart single("s", 5, 1);
  EXPECT_EQ(single.replicateSpread(), (std::pair<double, double>{0, 0}));
  EXPECT_DOUBLE_EQ(single.cellPitchNorm(), 0.5);
}
