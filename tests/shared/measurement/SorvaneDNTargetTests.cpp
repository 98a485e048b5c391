/*
 * Checks that readings of the built-in calibration target are matched to its grid cells and turned
 * into ramps, both directly and through the file readers. Samples are made from the reference
 * itself, then shuffled, renamed, cut short or given clashing indexes to reach each outcome.
 * Matching uses the grid names when they are all valid and distinct, and the read indexes
 * otherwise. Matched patches go on to the ramp adapter, and a failure on the way becomes a
 * grouping error whose sentence the readers keep for display.
 */
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/SorvaneDNTargetGrouping.hpp"

#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace shared;
namespace G = shared::SorvaneDNTargetGrouping;

namespace {

const VLNCalibrationTargetReference& target() { return VLNCalibrationTargetReference::builtInV1(); }

// Maps 0 to L 6 and 255 to L 95 in a straight line, so a higher value is always lighter and the
// order of the ramps is known beforehand.
double lightnessOf(std::int64_t dv8) { return 6.0 + 89.0 * static_cast<double>(dv8) / 255.0; }

// One reading per patch of the built-in target, named by its cell, in
// reference order; read indexes follow the grid row by row.
std::vector<LocatedLabSample> targetSamples(bool named = true) {
  std::vector<LocatedLabSample> samples;
  for (const auto& patch : target().patches) {
    // Rows and columns count from 0 in the reference, while names start at A and 1: row 1, column
    // 17 becomes B18.
    const std::string name = named ? std::string(1, static_cast<char>('A' + patch.row)) + std::to_string(patch.col + 1) : "";
    samples.push_back({name, static_cast<int>(patch.row * target().gridCols + patch.col), CIELab::fromL(lightnessOf(patch.dv8))});
  }
  return samples;
}

}  // namespace

TEST(SorvaneDNTargetGrouping, GridPositionTable) {
  using P = G::GridPosition;
  struct Case {
    const char* name;
    std::optional<P> position;
  };
  // Accepted names may have outer spaces, quotes, lower case or a plus sign before the number.
  // Rows end at R and columns at 18, so S1 and A19 give no position. The accented letter is
  // written as two literals because a hex escape would otherwise take the following 1 as another
  // digit.
  for (const Case& c : {Case{"A1", P{0, 0}}, Case{" b18 \n", P{1, 17}}, Case{"\"B18\"", P{1, 17}},
                        Case{"R18", P{17, 17}}, Case{"S1", std::nullopt}, Case{"A0", std::nullopt},
                        Case{"A19", std::nullopt}, Case{"AA1", std::nullopt}, Case{"A", std::nullopt},
                        Case{"1A", std::nullopt}, Case{"A1.5", std::nullopt}, Case{"", std::nullopt},
                        Case{"\xC3\x89" "1", std::nullopt}, Case{"A+2", P{0, 1}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(G::gridPosition(c.name), c.position);
  }
}

TEST(SorvaneDNTargetGrouping, NamedSamplesGroupByNameInAnyOrder) {
  auto samples = targetSamples();
  // The fixed seed gives the same shuffle on every run with the same library, so a failure can be
  // repeated.
  std::mt19937 shuffle(7);
  std::shuffle(samples.begin(), samples.end(), shuffle);
  EXPECT_TRUE(G::looksLikeTarget(samples));
  const auto ramps = G::group(samples);
  EXPECT_EQ(ramps.mapping, G::Mapping::byGridName);
  // The table holds all 324 patches of the target, not just those that feed the centre ramp.
  EXPECT_EQ(ramps.table.entries.size(), 324u);
  EXPECT_EQ(ramps.table.targetName, target().name);
  EXPECT_EQ(ramps.table.targetVersion, 1);
  EXPECT_EQ(ramps.table.referenceFormatVersion, target().version);
  EXPECT_EQ(ramps.table.source, VLNCalibrationPatchTable::Source::spectrophotometer);
  EXPECT_GT(ramps.centre.stepCount(), 2);
  // Addresses are compared because primary() must hand out the centre ramp itself, not an equal
  // copy.
  EXPECT_EQ(&ramps.primary(), &ramps.centre);
  // The ramp runs from light to dark.
  EXPECT_GT(ramps.centre.lab.front().L, ramps.centre.lab.back().L);
}

TEST(SorvaneDNTargetGrouping, FallsBackToReadingOrder) {
  // No names: matched by reading order.
  auto unnamed = targetSamples(false);
  EXPECT_TRUE(G::looksLikeTarget(unnamed));
  EXPECT_EQ(G::group(unnamed).mapping, G::Mapping::byReadingOrder);

  // One invalid or one doubled name: reading order too.
  auto samples = targetSamples();
  // S1 lies just outside the grid. One such name among 324 is enough to give up matching by name
  // for the whole set, because a mix of names and read indexes could put two samples into one
  // cell.
  samples[3].sampleName = "S1";
  EXPECT_FALSE(G::looksLikeTarget(samples));
  EXPECT_EQ(G::group(samples).mapping, G::Mapping::byReadingOrder);
  samples = targetSamples();
  // Both names are valid here, so it is the duplicate alone that rules out the names.
  samples[4].sampleName = samples[5].sampleName;
  EXPECT_EQ(G::group(samples).mapping, G::Mapping::byReadingOrder);

  // Half named: does not look like the target, yet grouping still tries.
  samples = targetSamples();
  for (std::size_t i = 0; i < samples.size(); i += 2) samples[i].sampleName.clear();
  EXPECT_FALSE(G::looksLikeTarget(samples));
  EXPECT_EQ(G::group(samples).mapping, G::Mapping::byReadingOrder);

  // Reading order that leaves cells empty.
  samples = targetSamples(false);
  // Two samples now claim one cell and the cell of sample 10 gets none. The count is still 324, so
  // the patch count check passes and the gap is found only when cells are filled.
  samples[10].readIndex = samples[11].readIndex;
  try {
    G::group(samples);
    // Reached only when group() returns normally; it records a fatal failure and leaves the test,
    // so a missing exception cannot pass unnoticed.
    FAIL();
  } catch (const G::GroupingError& error) {
    EXPECT_EQ(error.kind(), G::GroupingError::Kind::gridNamesIncomplete);
    EXPECT_STREQ(error.what(), "1 of the target's cells are missing from the measurement. Re-measure the strips that failed.");
  }
}

TEST(SorvaneDNTargetGrouping, WrongCountAndCellsWithoutPatch) {
  auto samples = targetSamples();
  samples.pop_back();
  EXPECT_FALSE(G::looksLikeTarget(samples));
  try {
    G::group(samples);
    FAIL();
  } catch (const G::GroupingError& error) {
    EXPECT_EQ(error.kind(), G::GroupingError::Kind::wrongPatchCount);
    EXPECT_STREQ(error.what(),
                 "This measurement has 323 patches; the calibration target has 324. Either it is a measurement of a "
                 "different chart, or a strip failed to read and needs measuring again.");
  }

  // A 2 x 2 reference whose cell B2 holds no patch: a sample named B2 is
  // accepted by name, and the patch of B1 is then missing.
  VLNCalibrationTargetReference small = target();
  small.gridRows = 2;
  small.gridCols = 2;
  // Three patches in four cells: the sample count is compared with the patches, so three samples
  // get past the count check and the missing cell is what is reported.
  small.patches = {target().patches[0], target().patches[1], target().patches[2]};
  small.patches[0].row = 0, small.patches[0].col = 0;
  small.patches[1].row = 0, small.patches[1].col = 1;
  small.patches[2].row = 1, small.patches[2].col = 0;
  const std::vector<LocatedLabSample> three{{"A1", 0, {}}, {"A2", 1, {}}, {"B2", 2, {}}};
  // Makes sure the names themselves are accepted, so that the error below comes from the later
  // step of looking up each patch's cell.
  ASSERT_TRUE(G::gridPositions(three, small).has_value());
  try {
    G::group(three, small);
    FAIL();
  } catch (const G::GroupingError& error) {
    EXPECT_EQ(error.kind(), G::GroupingError::Kind::gridNamesIncomplete);
    EXPECT_EQ(error.missing, 1);
  }
}

TEST(SorvaneDNTargetGrouping, AdapterFailuresBecomeGroupingErrors) {
  // A reference without centre patches: the ramp adapter finds no steps.
  VLNCalibrationTargetReference noCentre = target();
  // Only the role changes; cells and count stay as they were, so matching succeeds and the failure
  // arises in the adapter.
  for (auto& patch : noCentre.patches)
    if (patch.role == VLNCalibrationPatchRole::center) patch.role = VLNCalibrationPatchRole::ramp;
  try {
    G::group(targetSamples(), noCentre);
    FAIL();
  } catch (const G::GroupingError& error) {
    EXPECT_EQ(error.kind(), G::GroupingError::Kind::adapterFailed);
    // The expected sentence is built from the adapter's own error, which shows that its text is
    // passed on unchanged.
    EXPECT_STREQ(error.what(), VLNCalibrationRampAdapter::AdapterError::missingSteps(86, 0).what());
  }
}

TEST(SorvaneDNTargetGrouping, ReadersHandThemselvesOverForTheTarget) {
  // CGATS with patch names.
  std::string text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t324\nBEGIN_DATA\n";
  // std::to_string writes six decimals, so the lightness read back can differ slightly from the
  // sample. The checks below therefore compare two results of the same reader instead of the
  // original values.
  for (const auto& s : targetSamples()) text += s.sampleName + "\t" + std::to_string(s.lab.L) + "\t0\t0\n";
  CgatsCIELab cgats(measurementtest::lines(text + "END_DATA"), MeasurementDataUsage::SorvaneDN86x3);
  cgats.processMeasurements();
  // Must be an ASSERT, since the lines below dereference the optional; on failure it prints the
  // reader's own explanation.
  ASSERT_TRUE(cgats.calibrationTargetRamps.has_value()) << cgats.calibrationTargetGroupingError.value_or("");
  EXPECT_FALSE(cgats.calibrationTargetGroupingError.has_value());
  EXPECT_EQ(cgats.averagedMeasurements, cgats.calibrationTargetRamps->centre.lab);
  EXPECT_EQ(cgats.calibrationTargetRamps->mapping, G::Mapping::byGridName);

  // Scanned-target text in grid order, without names.
  std::vector<CIELab> grid(324);
  // The reference lists its patches in its own order, so each one is put at its read index to make
  // the text lines run through the grid row by row.
  for (const auto& s : targetSamples()) grid[static_cast<std::size_t>(s.readIndex)] = s.lab;
  std::string gray = "GRAY\tLab_L\tA\tB";
  for (const auto& lab : grid) gray += "\n0\t" + std::to_string(lab.L) + "\t0\t0";
  DataToolCIELabFile dataTool(measurementtest::lines(gray), MeasurementDataUsage::SorvaneDN86x3, false);
  dataTool.processMeasurements();
  ASSERT_TRUE(dataTool.calibrationTargetRamps.has_value());
  EXPECT_EQ(dataTool.calibrationTargetRamps->mapping, G::Mapping::byReadingOrder);
  EXPECT_EQ(dataTool.averagedMeasurements, dataTool.calibrationTargetRamps->centre.lab);

  // Too few patches: the sentence, averaged measurements untouched.
  DataToolCIELabFile few(measurementtest::lines("GRAY\n0\t50\t0\t0"), MeasurementDataUsage::SorvaneDN86x3, false);
  few.processMeasurements();
  EXPECT_FALSE(few.calibrationTargetRamps.has_value());
  // Searching backwards from position 0 can match only at the start, so this is a prefix check; a
  // missing error becomes an empty string and fails it.
  EXPECT_EQ(few.calibrationTargetGroupingError.value_or("").rfind("This measurement has 1 patches", 0), 0u);
  EXPECT_TRUE(few.averagedMeasurements.empty());

  // Nothing located.
  DataToolCIELabFile none({}, MeasurementDataUsage::SorvaneDN86x3, false);
  none.processMeasurements();
  EXPECT_EQ(none.calibrationTargetGroupingError,
            "This file format does not record where each patch sits on the sheet, so it cannot be read as a "
            "calibration target.");
}

TEST(SorvaneDNTargetRamps, SummaryLines) {
  auto ramps = G::group(targetSamples());
  // Clears whatever the quality check reported, so that the closing sentence depends on this test
  // alone.
  ramps.centre.quality.warnings.clear();
  auto summary = ramps.summary();
  EXPECT_EQ(summary.rfind("Read as a VLN calibration target — 324 patches, matched by their grid names.\n\nCentre grid   ", 0), 0u);
  EXPECT_NE(summary.find("\nBorder ring   "), std::string::npos);
  EXPECT_NE(summary.find("\nTop ramp      "), std::string::npos);
  EXPECT_NE(summary.find("\n\nWidest disagreement between copies of one tone   "), std::string::npos);
  // The closing sentence with its two line breaks is 22 characters long, so this compares the very
  // end of the summary.
  EXPECT_EQ(summary.substr(summary.size() - 22), "\n\nNothing looks wrong.");
  ramps.centre.quality.warnings = {"First.", "Second."};
  summary = ramps.summary();
  // Takes everything from the heading to the end, so text after the last warning would fail the
  // check too.
  EXPECT_EQ(summary.substr(summary.find("Worth checking:")), "Worth checking:\n  • First.\n  • Second.");
  EXPECT_EQ(description(G::Mapping::byReadingOrder), "by reading order");
}
