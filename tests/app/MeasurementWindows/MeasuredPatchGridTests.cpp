/*
 * Checks the patch grid without opening a window: name parsing and row ordering first, then
 * placement of readings, square geometry, pointer lookup and the texts and colours shown. The data
 * runs from samples through rebuildLayout(), which settles rows, columns and one cell per sample,
 * to layoutPatches(), which turns cells into squares for a given view size. Lookups with patchAt()
 * follow layoutPatches(), since they answer for the squares it made. Samples, cells and squares
 * share one index, so the tests compare entry i of one list with entry i of another.
 */
#include "VelinorApp/MeasurementWindows/MeasuredPatchGrid.hpp"

#include "shared/measurement/ArgyllCIELab.hpp"

#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace app;
using shared::CIELab;
using shared::LocatedLabSample;

namespace {

// Sample i gets the zero-based position i and lightness 90 - i, so only the names vary in a way
// that matters to the name-based tests.
std::vector<LocatedLabSample> named(const std::vector<std::string>& names) {
  std::vector<LocatedLabSample> samples;
  for (std::size_t i = 0; i < names.size(); ++i)
    samples.push_back({names[i], static_cast<int>(i), CIELab::fromL(90 - static_cast<double>(i))});
  return samples;
}

// Settles the cells but makes no squares; a test that needs squares calls layoutPatches() on the
// result.
MeasuredPatchGrid laidOut(std::vector<LocatedLabSample> samples) {
  MeasuredPatchGrid grid;
  grid.samples = std::move(samples);
  grid.rebuildLayout();
  return grid;
}

// One falling ramp of `steps`, read `runs` times, without names.
std::vector<LocatedLabSample> ramps(int runs, int steps) {
  // Lightness falls from 96 by 4.5 a step, so 21 steps end at 6. Positions run on across runs and
  // the names are empty, which leaves the jump back to 96 as the one sign that a new run has
  // begun.
  std::vector<LocatedLabSample> samples;
  for (int run = 0; run < runs; ++run)
    for (int step = 0; step < steps; ++step)
      samples.push_back({"", run * steps + step, CIELab::fromL(96 - step * 4.5)});
  return samples;
}

}  // namespace

TEST(ParsePatchName, Table) {
  struct Case {
    const char* name;
    std::optional<PatchName> expected;
  };
  // A name is letters followed by a number. Letters are upper-cased, which may lengthen them (ß
  // becomes SS); leading zeros drop out, and text after the number is ignored, so "C07x" gives C
  // and 7. 9223372036854775807 is the largest signed 64-bit value and still parses, while one more
  // fails.
  const Case cases[] = {
      {"A1", PatchName{"A", 1}},
      {"ab12", PatchName{"AB", 12}},
      {"C07x", PatchName{"C", 7}},
      {"AB12-3", PatchName{"AB", 12}},
      {"é5", PatchName{"É", 5}},
      {"ß3", PatchName{"SS", 3}},
      {"A9223372036854775807", PatchName{"A", 9223372036854775807}},
      {"12", std::nullopt},
      {"A", std::nullopt},
      {"A-1", std::nullopt},
      {" A1", std::nullopt},
      {"", std::nullopt},
      {"A9223372036854775808", std::nullopt},  // past 64 bits
      {"A\u0663", std::nullopt},               // Arabic-Indic three
      {"A1\u0663", std::nullopt},              // a number run mixing scripts
      {"A\u00BD", std::nullopt},               // a vulgar fraction is a number character
  };
  for (const auto& c : cases) EXPECT_EQ(parsePatchName(c.name), c.expected) << c.name;
}

TEST(CompareByLengthThenText, Table) {
  struct Case {
    const char* first;
    const char* second;
    bool expected;
  };
  // Fewer characters come first, and text decides between equal lengths. Equal labels give false
  // both ways, as a sort's comparison must. É takes two bytes in UTF-8, so a byte count would tie
  // it with AA and then put it after.
  const Case cases[] = {
      {"B", "AA", true}, {"AA", "B", false}, {"Z", "AA", true}, {"A", "B", true},
      {"B", "A", false}, {"A", "A", false},  {"", "A", true},   {"É", "AA", true},  // characters, not bytes
  };
  for (const auto& c : cases)
    EXPECT_EQ(compareByLengthThenText(c.first, c.second), c.expected) << c.first << " / " << c.second;
}

TEST(MeasuredPatchGrid, EmptyAndSingle) {
  MeasuredPatchGrid empty;
  EXPECT_EQ(empty.summaryText(), "No measurements loaded");
  empty.rebuildLayout();
  // Without samples the grid still counts as 1 × 1, so a division by rows or columns stays
  // defined, while the per-sample lists are empty.
  EXPECT_EQ(empty.rows, 1);
  EXPECT_EQ(empty.columns, 1);
  EXPECT_TRUE(empty.cellForSample.empty());
  empty.layoutPatches(620, 620);
  EXPECT_TRUE(empty.patchRects.empty());
  EXPECT_EQ(empty.patchAt(10, 10), std::nullopt);
  EXPECT_EQ(empty.readoutText(0), std::nullopt);

  const auto one = laidOut(named({"A1"}));
  EXPECT_EQ(one.rows, 1);
  EXPECT_EQ(one.columns, 1);
  EXPECT_EQ(one.summaryText(), "1 patch · 1 × 1 grid");
}

TEST(MeasuredPatchGrid, NamesPlaceEachReadingWhateverTheOrder) {
  std::vector<std::string> names;
  for (const char* row : {"A", "B"})
    for (int column = 1; column <= 21; ++column) names.push_back(row + std::to_string(column));
  // The fixed seed repeats the same shuffle from run to run, so a failure can be reproduced.
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  const auto grid = laidOut(named(names));
  EXPECT_EQ(grid.rows, 2);
  EXPECT_EQ(grid.columns, 21);
  EXPECT_EQ(grid.summaryText(), "42 patches · 2 × 21 grid");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The expected cell comes from the name and not from i: "B3" belongs at row 1, column 2
    // wherever the shuffle put it. Dereferencing is fine here because the loop above builds
    // parsable names.
    const auto name = *parsePatchName(names[i]);
    EXPECT_EQ(grid.cellForSample[i], (PatchCell{name.rowLabel == "A" ? 0 : 1, static_cast<int>(name.column) - 1}))
        << names[i];
  }
}

TEST(MeasuredPatchGrid, RowLabelsByLengthThenTextAndSharedCells) {
  std::vector<std::string> names{"AA1"};
  for (char c = 'Z'; c >= 'A'; --c) names.push_back(std::string(1, c) + "1");
  names.push_back("a1");  // the same name as A1, upper-cased
  const auto grid = laidOut(named(names));
  // 28 names make 27 rows, since a1 and A1 share one. Sample 0 is AA1, Z1 to A1 fill 1 to 26, and
  // a1 is sample 27, so the last check below compares a1 with A1.
  EXPECT_EQ(grid.rows, 27);
  EXPECT_EQ(grid.columns, 1);
  EXPECT_EQ(grid.cellForSample.front(), (PatchCell{26, 0}));  // AA last
  EXPECT_EQ(grid.cellForSample[1], (PatchCell{25, 0}));       // Z
  EXPECT_EQ(grid.cellForSample.back(), grid.cellForSample[26]);

  // Sparse and unsorted column numbers take positions, not their values.
  const auto sparse = laidOut(named({"A100", "A7", "B3000000000"}));
  // The distinct columns 7, 100 and 3000000000 become positions 0, 1 and 2 across both rows, so
  // A100 lands at 1 and A7 at 0. The last number does not fit in 32 bits, so it must be kept wider
  // until it is replaced by its position.
  EXPECT_EQ(sparse.columns, 3);
  EXPECT_EQ(sparse.cellForSample, (std::vector<PatchCell>{{0, 1}, {0, 0}, {1, 2}}));
}

TEST(MeasuredPatchGrid, ReadingOrderWhenAnyNameFails) {
  struct Case {
    const char* what;
    std::vector<LocatedLabSample> samples;
    int rows;
    int columns;
  };
  // One bad name among ten is enough to drop placement by name for the whole set, so the good
  // names no longer count either.
  auto oneBad = named({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"});
  oneBad[4].sampleName = "5";
  auto otherDigits = named({"A1", "A2", "A\u0663"});
  // Where no repeated ramp is found, the expected size is the near-square one: the column count is
  // the square root rounded up, and rows follow from it. Ten readings give 4 columns and 3 rows,
  // 21 give 5 and 5. Repeated ramps instead take one row per run, so 63 readings become 3 × 21.
  const Case cases[] = {
      {"one unparsable name", oneBad, 3, 4},
      {"other scripts' digits", otherDigits, 2, 2},
      {"21 without names", ramps(1, 21), 5, 5},
      {"three runs of 21", ramps(3, 21), 3, 21},
      {"two runs of 21", ramps(2, 21), 2, 21},
      {"two readings", ramps(1, 2), 1, 2},
  };
  for (const auto& c : cases) {
    const auto grid = laidOut(c.samples);
    EXPECT_EQ(grid.rows, c.rows) << c.what;
    EXPECT_EQ(grid.columns, c.columns) << c.what;
    // Reading order fills row by row: with 4 columns, sample 9 goes to row 9 / 4 = 2, column 9 % 4
    // = 1.
    for (std::size_t i = 0; i < c.samples.size(); ++i)
      EXPECT_EQ(grid.cellForSample[i], (PatchCell{static_cast<int>(i) / c.columns, static_cast<int>(i) % c.columns}))
          << c.what << " " << i;
  }
  EXPECT_EQ(laidOut(ramps(1, 21)).cellForSample.back(), (PatchCell{4, 0}));  // last row holds one
}

TEST(MeasuredPatchGrid, ArgyllFilesNamedAndInTwoPasses) {
  // Both files must end in the same 2 × 21 grid, one with names to go by.
  for (const char* file : {"wedge21x2-named.ti3", "wedge21x2.ti3"}) {
    const auto text = platform::decodeTextFile(platform::readFile(measurementwindows_test::sharedFixture(file)));
    shared::ArgyllCIELab reader(platform::splitLines(text), shared::MeasurementDataUsage::Correction);
    // The reader's constructor takes the lines; the samples are collected from it after this call.
    reader.processMeasurements();
    const auto grid = laidOut(reader.allLocatedSamples);
    EXPECT_EQ(grid.summaryText(), "42 patches · 2 × 21 grid") << file;
  }
}

TEST(MeasuredPatchGrid, PatchSquaresCentredInTheView) {
  auto grid = laidOut(named({"A1", "A2", "A3", "B1", "B2", "B3"}));
  grid.layoutPatches(310, 100);  // cells of min(103.3, 50) = 50
  ASSERT_EQ(grid.patchRects.size(), 6u);
  // Three cells of 50 are 150 wide, so the left margin is (310 - 150) / 2 = 80, and two rows fill
  // the height of 100. Each square is inset by half a point, giving x = 80.5 and a side of 49.
  // Sample 5 is row 1, column 2: 80 + 100 + 0.5 = 180.5 and 50 + 0.5 = 50.5.
  EXPECT_EQ(grid.patchRects[0], (PatchRect{80.5, 0.5, 49, 49}));
  EXPECT_EQ(grid.patchRects[5], (PatchRect{180.5, 50.5, 49, 49}));
  EXPECT_EQ(grid.patchAt(81, 1), std::optional<std::size_t>(0));
  EXPECT_EQ(grid.patchAt(229, 99), std::optional<std::size_t>(5));
  EXPECT_EQ(grid.patchAt(80.2, 10), std::nullopt);  // the gap between squares
  EXPECT_EQ(grid.patchAt(5, 5), std::nullopt);

  // Too small for 1-point cells: nothing drawn, nothing answers the pointer.
  grid.layoutPatches(2, 1.5);
  // The cell would be min(2 / 3, 1.5 / 2), about 0.67. The list keeps six default rectangles
  // instead of emptying, so its indices still match the samples.
  EXPECT_EQ(grid.patchRects, std::vector<PatchRect>(6));
  EXPECT_EQ(grid.patchAt(0.5, 0.5), std::nullopt);
}

TEST(MeasuredPatchGrid, ReadoutTextAndPlace) {
  MeasuredPatchGrid grid;
  grid.samples = {{"A7", 6, CIELab(52.31, 0.42, -1.07)}, {"", 0, CIELab(50, 0, 0)}};
  // The number shown is the sample's position plus one, so 6 reads as #7. An empty name becomes a
  // dash, a and b carry a sign even at zero, and an index past the end gives no text. No layout is
  // needed for this.
  EXPECT_EQ(grid.readoutText(0), " #7  A7   L 52.31  a +0.42  b -1.07 ");
  EXPECT_EQ(grid.readoutText(1), " #1  —   L 50.00  a +0.00  b +0.00 ");
  EXPECT_EQ(grid.readoutText(2), std::nullopt);

  struct Case {
    double x, y;
    double expectedX, expectedY;
  };
  // A 100 × 20 label in a 400 × 300 view.
  const Case cases[] = {
      {10, 10, 22, 22}, {350, 10, 238, 22}, {10, 290, 22, 258}, {390, 295, 278, 263}, {288, 268, 300, 280},
  };
  // The label sits 12 right of and below the pointer, and each axis flips on its own when it would
  // not fit. At x = 350 the label would end at 462, past 400, so it goes to 350 - 12 - 100 = 238.
  // At (288, 268) it ends exactly at 400 and 300, which still fits.
  for (const auto& c : cases) {
    const auto origin = readoutOrigin(c.x, c.y, 100, 20, 400, 300);
    EXPECT_EQ(origin.x, c.expectedX) << c.x << "," << c.y;
    EXPECT_EQ(origin.y, c.expectedY) << c.x << "," << c.y;
  }
}

TEST(MeasuredPatchGrid, ColourInfoLineAndTitle) {
  const auto white = patchColor(CIELab(100, 0, 0));
  EXPECT_NEAR(white.red, 1, 0.01);
  EXPECT_NEAR(white.green, 1, 0.01);
  EXPECT_NEAR(white.blue, 1, 0.01);
  // A positive a value leans to red, so a swap of the channels would show up here.
  EXPECT_LT(patchColor(CIELab(50, 80, 0)).green, patchColor(CIELab(50, 80, 0)).red);
  EXPECT_LT(patchColor(CIELab(60, -120, 0)).red, 0);  // unclamped

  // An empty file name is treated as none: the dash is left out along with it.
  EXPECT_EQ(patchGridInfoText("42 patches · 2 × 21 grid", std::string("wedge-2.txt")),
            "42 patches · 2 × 21 grid   —   wedge-2.txt");
  EXPECT_EQ(patchGridInfoText("1 patch · 1 × 1 grid", std::string()), "1 patch · 1 × 1 grid");
  EXPECT_EQ(patchGridTitle("Measured Patches", std::string("wedge-2.txt")), "Measured Patches — wedge-2.txt");
  EXPECT_EQ(patchGridTitle("Measured Patches", std::nullopt), "Measured Patches");
}
