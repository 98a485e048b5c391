/*
 * Checks how a tab-separated CGATS text becomes L*a*b* readings, device values and averaged steps.
 * Most tests build a text with cgats(), pass it through read(), which runs processMeasurements(),
 * and then compare the reader's public fields. The earlier tests settle which columns and rows
 * give a reading. The later ones settle how a usage averages readings, when the grouping waits for
 * a reference, and what is told about rows left out, counts that do not fit and unusable field
 * lists. Those sentences are compared word for word, so a new wording in the reader has to be
 * repeated here.
 */
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"

#include "platform/core/Numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace shared;
using measurementtest::lines;

namespace {

// Returns the reader after processMeasurements() has run, by value, so that a test can still call
// averageWithoutReference() on it. The default usage, Correction, gives averaged steps sorted
// light to dark.
CgatsCIELab read(const std::string& text, MeasurementDataUsage usage = MeasurementDataUsage::Correction) {
  CgatsCIELab reader(lines(text), usage);
  reader.processMeasurements();
  return reader;
}

std::string cgats(const std::string& fields, const std::vector<std::string>& rows, const std::string& sets = "") {
  std::string text = "CGATS.17\nORIGINATOR\t\"test\"\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\n" + fields +
                     "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + (sets.empty() ? std::to_string(rows.size()) : sets) +
                     "\nBEGIN_DATA\n";
  for (const auto& row : rows) text += row + "\n";
  return text + "END_DATA";
}

}  // namespace

TEST(CgatsCIELab, ReadsNamedLabRows) {
  // The second row covers the clean-up of cells: 50,5 is read as 50.5, 2% as 2, and the quotes
  // around A2 are dropped.
  const auto reader = read(cgats("SAMPLE_ID\tSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B",
                                 {"1\tA1\t95.1\t0.2\t-1.0", "2\t\"A2\"\t50,5\t0.1\t2%", "3\tA3\t10.0\t0\t0"}));
  // Column indexes count from 0. The -1 in lumIndex means that no column gives device values,
  // which is why deviceSamples is empty below.
  EXPECT_EQ(reader.labLIndex, 2);
  EXPECT_EQ(reader.nameIndex, 1);
  EXPECT_EQ(reader.lumIndex, -1);
  EXPECT_EQ(reader.totalSamples, 3);
  EXPECT_EQ(reader.measuredLab, (std::vector<CIELab>{{95.1, 0.2, -1.0}, {50.5, 0.1, 2}, {10, 0, 0}}));
  ASSERT_EQ(reader.allLocatedSamples.size(), 3u);
  EXPECT_EQ(reader.allLocatedSamples[1].sampleName, "A2");
  EXPECT_EQ(reader.allLocatedSamples[2].readIndex, 2);
  EXPECT_TRUE(reader.deviceSamples.empty());
  // One reading per step: sorted light to dark, confident.
  EXPECT_EQ(reader.averagedMeasurements.size(), 3u);
  EXPECT_FALSE(reader.requiresReferenceSelection);
}

TEST(CgatsCIELab, FieldListTable) {
  struct Case {
    const char* name;
    std::string fields;
    std::string row;
    std::vector<CIELab> lab;
  };
  // Each file has a single row, so an empty lab means that this row gave no reading. In the case
  // with two density names, D holds 0.1 and VISUAL holds 0.5, and 0.5 is used: the reader's own
  // order of names decides, not the order of the columns.
  const std::vector<Case> cases{
      {"a* and b* are the two fields after LAB_L", "LAB_L\tLAB_B\tLAB_A", "50\t1\t2", {{50, 1, 2}}},
      {"space-separated field list is one name", "SAMPLE_ID LAB_L LAB_A LAB_B", "1\t50\t1\t2", {}},
      {"blank field list", "", "1\t50\t1\t2", {}},
      {"lower-case lab_l is not LAB_L", "lab_l\tlab_a\tlab_b", "50\t1\t2", {}},
      {"lower-case density field is found", "SAMPLE_ID\tvisual_density", "1\t0.30",
       {{convertDensityToLab(0.30), 0, 0}}},
      {"density field D", "SAMPLE_ID\tD", "1\t0.30", {{convertDensityToLab(0.30), 0, 0}}},
      {"density that does not read drops the row", "SAMPLE_ID\tD", "1\tdark", {}},
      {"earlier density name wins", "D\tVISUAL", "0.1\t0.5", {{convertDensityToLab(0.5), 0, 0}}},
      {"row too short for Lab", "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B", "1\t50\t1", {}},
      // A made-up L* would pass for a real step: the row gives no reading.
      {"L* that does not read", "LAB_L\tLAB_A\tLAB_B", "n/a\t1\t2", {}},
      {"empty L*", "LAB_L\tLAB_A\tLAB_B", "\t1\t2", {}},
      {"a* that does not read", "LAB_L\tLAB_A\tLAB_B", "50\tx\t0", {}},
      {"empty b*", "LAB_L\tLAB_A\tLAB_B", "50\t0\t", {}},
      {"decimal comma and percent", "LAB_L\tLAB_A\tLAB_B", "52,3\t45%\t-1", {{52.3, 45, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(cgats(c.fields, {c.row})).measuredLab, c.lab);
  }
}

TEST(CgatsCIELab, NumberOfSetsTable) {
  struct Case {
    std::string line;
    std::int64_t count;
  };
  std::string rows;
  // L* runs from 90 down to 67 in 24 rows, so of the counts below just 24 agrees with the block.
  for (int i = 0; i < 24; ++i) rows += std::to_string(90 - i) + "\t0\t0\n";
  // Quotes, spaces and the carriage return are taken out of the value, so " 2 4\r" is 24. A
  // missing value counts as 0 and a negative one keeps its sign. One too large for 64 bits stops
  // at the largest value instead of wrapping round to a count that might seem to fit.
  for (const Case& c : {Case{"NUMBER_OF_SETS\t24", 24}, Case{"NUMBER_OF_SETS 24", 24},
                        Case{"NUMBER_OF_SETS\t\"24\"", 24}, Case{"NUMBER_OF_SETS\t 2 4\r", 24},
                        Case{"NUMBER_OF_SETS", 0}, Case{"NUMBER_OF_SETS\t-3", -3},
                        Case{"NUMBER_OF_SETS\t99999999999999999999999", std::numeric_limits<std::int64_t>::max()}}) {
    SCOPED_TRACE(c.line);
    const auto reader =
        read("CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n" + c.line + "\nBEGIN_DATA\n" + rows +
             "END_DATA");
    EXPECT_EQ(reader.totalSamples, c.count);
    // A count below 1 gives no rows; one past the rows is refused.
    EXPECT_EQ(reader.measuredLab.size(), c.count == 24 ? 24u : 0u);
    // Counts of 0 and -3 leave the file without readings and also without a reason. The block here
    // is closed by END_DATA; one that ends without it keeps its readings and gets a readingNote
    // instead, as the cut-off cases further down show.
    EXPECT_EQ(reader.unreadableReason.has_value(), c.count > 24);
  }
  // No NUMBER_OF_SETS line: no rows.
  EXPECT_TRUE(read("CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L\tLAB_A\tLAB_B\nBEGIN_DATA\n50\t0\t0").measuredLab.empty());
}

TEST(CgatsCIELab, DeviceValuesFromRgbGrayOrPercentNames) {
  // RGB_R is chosen over GRAY, and halves are rounded away from zero: 127.5 becomes 128 and -0.5
  // becomes -1. The cells x and inf give no device sample, but the L*a*b* of their rows is kept,
  // so four readings stand beside two device samples.
  auto reader = read(cgats("SAMPLE_NAME\tRGB_R\tGRAY\tLAB_L\tLAB_A\tLAB_B",
                           {"A1\t127.5\t3\t50\t0\t0", "A2\tx\t3\t60\t0\t0", "A3\tinf\t3\t70\t0\t0",
                            "A4\t-0.5\t3\t80\t0\t0"}));
  EXPECT_EQ(reader.lumIndex, 1);
  EXPECT_EQ(reader.deviceSamples, (std::vector<DeviceLabSample>{{128, {50, 0, 0}}, {-1, {80, 0, 0}}}));
  EXPECT_EQ(reader.measuredLab.size(), 4u);

  reader = read(cgats("SAMPLE_NAME\tGRAY\tLAB_L\tLAB_A\tLAB_B", {"A1\t10\t50\t0\t0"}));
  EXPECT_EQ(reader.lumIndex, 1);

  // With no device column, names that are percentages serve as one, and lumIndex then points at
  // the name column itself. The spaces around 50% are ignored. A1 is no percentage, so it gives no
  // device sample but stays a reading.
  reader = read(cgats("SAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B", {" 50% \t50\t0\t0", "A1\t60\t0\t0", "100%\t10\t0\t0"}));
  EXPECT_EQ(reader.lumIndex, 0);
  EXPECT_EQ(reader.deviceSamples, (std::vector<DeviceLabSample>{{50, {50, 0, 0}}, {100, {10, 0, 0}}}));
  EXPECT_EQ(reader.measuredLab.size(), 3u);

  // A decimal comma keeps a name from being taken as a percentage, although a decimal comma in an
  // L* cell is read.
  reader = read(cgats("SAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B", {"12,5%\t50\t0\t0"}));
  EXPECT_EQ(reader.lumIndex, -1);
}

TEST(CgatsCIELab, TheBlackInkColumnGivesDeviceValuesWhenNothingElseDoes) {
  // GRAY_K counts ink, so the stored device value is 100 - K: 25.4 gives 74.6, stored as 75, and
  // full ink gives 0.
  auto reader = read(cgats("SAMPLE_NAME\tGRAY_K\tLAB_L\tLAB_A\tLAB_B",
                           {"A1\t0\t95\t0\t0", "A2\t25.4\t70\t0\t0", "A3\t100\t16\t0\t0"}));
  EXPECT_EQ(reader.lumIndex, 1);
  EXPECT_EQ(reader.deviceSamples,
            (std::vector<DeviceLabSample>{{100, {95, 0, 0}}, {75, {70, 0, 0}}, {0, {16, 0, 0}}}));
  // GRAY is the device value itself and wins over GRAY_K.
  reader = read(cgats("SAMPLE_NAME\tGRAY_K\tGRAY\tLAB_L\tLAB_A\tLAB_B", {"A1\t100\t10\t50\t0\t0"}));
  EXPECT_EQ(reader.deviceSamples, (std::vector<DeviceLabSample>{{10, {50, 0, 0}}}));
}

TEST(CgatsCIELab, AveragingPathsByUsage) {
  // Two readings of each of three device values, darkest first in the file.
  const auto withDevice = cgats("SAMPLE_NAME\tRGB_R\tLAB_L\tLAB_A\tLAB_B",
                                {"A1\t0\t10\t0\t0", "A2\t50\t50\t0\t0", "A3\t100\t90\t0\t0", "B1\t0\t12\t0\t0",
                                 "B2\t50\t52\t0\t0", "B3\t100\t92\t0\t0"});
  struct Case {
    MeasurementDataUsage usage;
    std::vector<double> L;
  };
  // Correction averages the two readings of a device value, so 90 and 92 give 91, and puts the
  // lightest step first. Partitioning and TransmissiveCorrection keep the file order. v3Encoded
  // keeps the two readings of a step next to each other, while v3MultiChannelLinearization keeps
  // the passes apart and orders each one light to dark. ICCProfiling leaves the list empty, and
  // its readings are found in measuredLab.
  for (const Case& c : {Case{MeasurementDataUsage::Correction, {91, 51, 11}},
                        Case{MeasurementDataUsage::Partitioning, {10, 50, 90, 12, 52, 92}},
                        Case{MeasurementDataUsage::TransmissiveCorrection, {10, 50, 90, 12, 52, 92}},
                        Case{MeasurementDataUsage::v3Encoded, {90, 92, 50, 52, 10, 12}},
                        Case{MeasurementDataUsage::v3MultiChannelLinearization, {90, 50, 10, 92, 52, 12}},
                        Case{MeasurementDataUsage::ICCProfiling, {}}}) {
    const auto reader = read(withDevice, c.usage);
    EXPECT_EQ(measurementtest::lightness(reader.averagedMeasurements), c.L);
    EXPECT_EQ(reader.measuredLab.size(), 6u);
  }
}

TEST(CgatsCIELab, UnsureGroupingWaitsForAReference) {
  // 22 unnamed readings whose order groups neither side by side nor in passes.
  std::vector<std::string> rows;
  // 7 and 11 have no common factor, so (i * 7) % 11 takes each value from 0 to 10 once in 11 rows.
  // The 22 rows therefore hold 5, 14 and so on up to 95, each of them twice.
  for (int i = 0; i < 22; ++i) rows.push_back(std::to_string((i * 7) % 11 * 9.0 + 5) + "\t0\t0");
  auto reader = read(cgats("LAB_L\tLAB_A\tLAB_B", rows));
  EXPECT_TRUE(reader.requiresReferenceSelection);
  ASSERT_TRUE(reader.pendingLocatedSamples.has_value());
  EXPECT_EQ(reader.pendingLocatedSamples->size(), 22u);
  // A grouping is worked out even while the reader waits, so there are 11 steps to show before a
  // reference is chosen.
  EXPECT_EQ(reader.averagedMeasurements.size(), 11u);
  // Clustering goes by lightness and puts the lightest step first, here 10 * 9 + 5 = 95.
  const auto clustered = reader.averageWithoutReference();
  EXPECT_EQ(clustered.size(), 11u);
  EXPECT_DOUBLE_EQ(clustered.front().L, 95);

  // v3MultiChannelLinearization takes the same grouping but never waits.
  reader = read(cgats("LAB_L\tLAB_A\tLAB_B", rows), MeasurementDataUsage::v3MultiChannelLinearization);
  EXPECT_FALSE(reader.requiresReferenceSelection);
  EXPECT_EQ(reader.averagedMeasurements.size(), 11u);
}

TEST(CgatsCIELab, NothingUsableLeavesEverythingEmptyAndNeverComplains) {
  // The counter has to exist before the first reader runs. Its total is checked once after the
  // loop and so covers all four texts.
  measurementtest::AlertCounter alerts;
  // The texts stop at later and later points: nothing at all, the file mark, a field list that is
  // opened but not given, and a field list with neither L*a*b* nor density.
  for (const std::string text : {"", "CGATS.17", "CGATS.17\nBEGIN_DATA_FORMAT", "CGATS.17\nBEGIN_DATA_FORMAT\nXYZ_X\tXYZ_Y"}) {
    const auto reader = read(text);
    EXPECT_TRUE(reader.measuredLab.empty());
    EXPECT_TRUE(reader.averagedMeasurements.empty());
    EXPECT_TRUE(reader.allLocatedSamples.empty());
  }
  EXPECT_EQ(alerts.count(), 0);
}

// Rows without a reading are named with why; a field list this cannot use
// says what is wrong with it.
TEST(CgatsCIELab, SaysWhichRowsItLeftOutAndWhyAFieldListIsUnusable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> unread;
    // Set when the field list cannot be used, while bad rows alone leave it empty. The text starts
    // with its verb, ready for a subject to be put in front.
    std::optional<std::string> reason;
  };
  // The data rows start on line 9 of cgats().
  const std::vector<Case> cases{
      {"L* not a number, and not finite",
       cgats("SAMPLE_ID\tSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B", {"1\tA1\tn/a\t0\t0", "2\tA2\t50\t0\t0", "3\tA3\tnan\t0\t0"}),
       {"line 9 (patch 1): L* \"n/a\" is not a finite number", "line 11 (patch 3): L* \"nan\" is not a finite number"},
       std::nullopt},
      {"named only by SAMPLE_NAME; a short row", cgats("SAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B", {"A1\t50\t0", "A2\t40\t0\t0"}),
       {"line 9 (patch A1): 3 columns, but its reading needs 4"}, std::nullopt},
      {"density by its field's name", cgats("SAMPLE_ID\tD_VIS", {"1\tdark", "2\t0.3"}),
       {"line 9 (patch 1): D_VIS \"dark\" is not a finite number"}, std::nullopt},
      {"blank lines and what follows END_DATA are no rows",
       cgats("LAB_L\tLAB_A\tLAB_B", {"50\t0\t0", "", "45\t0\t0"}, "2") + "\n40\t1\t1", {}, std::nullopt},
      {"space-separated field list", cgats("SAMPLE_ID LAB_L LAB_A LAB_B", {"1\t50\t1\t2"}), {},
       "has its field list after BEGIN_DATA_FORMAT separated by spaces, not tabs; only a tab-separated data block "
       "is read"},
      {"XYZ only", cgats("XYZ_X\tXYZ_Y\tXYZ_Z", {"1\t2\t3"}), {},
       "holds XYZ readings, not L*a*b*: its fields are XYZ_X XYZ_Y XYZ_Z, with no LAB_L. Only L*a*b* readings are "
       "read; save them as L*a*b* and read that file"},
      {"no Lab or density field", cgats("SAMPLE_ID\tRGB_R", {"1\t2"}), {},
       "has a field list that names neither LAB_L nor a density field"},
      {"no field list", "CGATS.17\nBEGIN_DATA_FORMAT", {}, "has no field list after a BEGIN_DATA_FORMAT line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read(c.text);
    std::vector<std::string> unread;
    for (const auto& row : reader.unreadRows) unread.push_back(row.description());
    EXPECT_EQ(unread, c.unread);
    EXPECT_EQ(reader.unreadableReason, c.reason);
  }
}

// The block against its NUMBER_OF_SETS is told as the .ti3 reader tells it,
// and a row left out moves no reading to another step: the step keeps its
// other replicates, or the file is marked as having lost a step.
TEST(CgatsCIELab, TellsTheBlockAgainstItsCountAndMovesNoStep) {
  // Falls from 95 at step 0 to 5 at step 20. Steps are 4.5 apart, far more than the 0.4 between
  // two passes.
  const auto L = [](int step) { return 95 - 4.5 * step; };
  // `passes` runs over a 21-step wedge, the first 0.2 lighter than the second.
  const auto rows = [&](bool gray, int passes) {
    // Sample numbers run on through the passes, so step 10 is number 11 in the first pass and 32
    // in the second. GRAY is 5 * step and rises as L* falls, yet the averaged steps are still
    // expected light first. The offsets 0.2 and -0.2 cancel in the mean, and a single pass has no
    // offset.
    std::vector<std::string> result;
    for (int pass = 0; pass < passes; ++pass)
      for (int step = 0; step < 21; ++step)
        result.push_back(std::to_string(pass * 21 + step + 1) + (gray ? "\t" + std::to_string(5 * step) : "") +
                         "\t" + platform::formatC("%.2f", L(step) + (passes == 1 ? 0 : pass == 0 ? 0.2 : -0.2)) +
                         "\t0\t0");
    return result;
  };
  const std::string grayFields = "SAMPLE_ID\tGRAY\tLAB_L\tLAB_A\tLAB_B", plainFields = "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B";
  // Works on its own copy of the rows. The index counts from 0, so index 31 replaces sample 32.
  const auto withRow = [](std::vector<std::string> all, std::size_t index, const std::string& row) {
    all[index] = row;
    return all;
  };
  // Cut inside a row: the file ends there, with no END_DATA.
  const auto cutInside = [](const std::string& text, const std::string& rowStart) {
    // The newline before rowStart ties the search to the start of a line, and the + 1 steps over
    // it. rowStart must occur in the text and end inside the L* cell, as "15\t70\t3" does for
    // 32.00, so that the last row is begun but gives no reading.
    return text.substr(0, text.find("\n" + rowStart) + 1 + rowStart.size());
  };
  struct Case {
    const char* name;
    std::string text;
    std::size_t readings;
    std::optional<std::string> note;
    bool lost;
    std::vector<double> steps;  // each step's L*, where checked
  };
  std::vector<double> wedge, lighterAt10, firstPassFrom18;
  // A step that lost its second reading is left with the first pass alone, 0.2 above the mean.
  // That is step 10 when row 32 is too short, and steps 18 to 20 when the file ends in row 40,
  // since 21 + 18 + 1 = 40.
  for (int step = 0; step < 21; ++step) {
    wedge.push_back(L(step));
    lighterAt10.push_back(L(step) + (step == 10 ? 0.2 : 0));
    firstPassFrom18.push_back(L(step) + (step >= 18 ? 0.2 : 0));
  }
  const std::vector<Case> cases{
      // Each row is read at its GRAY value, whatever the count says.
      {"rows past NUMBER_OF_SETS", cgats(grayFields, rows(true, 1), "18"), 21, std::nullopt, false, wedge},
      {"cut inside row 15 of 21", cutInside(cgats(grayFields, rows(true, 1)), "15\t70\t3"), 14,
       "The file is cut short: NUMBER_OF_SETS gives 21 readings, but it ends 15 lines after BEGIN_DATA, with no "
       "END_DATA, 14 of them readings; patches 16 to 21 are missing",
       true, {}},
      {"one reading a step, its GRAY value read", cgats(grayFields, withRow(rows(true, 1), 10, "11\t50\t50.00")), 20,
       std::nullopt, true, {}},
      {"replicates of its GRAY value", cgats(grayFields, withRow(rows(true, 2), 31, "32\t50\t50.00")), 41,
       std::nullopt, false, lighterAt10},
      {"replicates in passes, cut inside row 40 of 42", cutInside(cgats(plainFields, rows(false, 2)), "40\t1"), 39,
       "The file is cut short: NUMBER_OF_SETS gives 42 readings, but it ends 40 lines after BEGIN_DATA, with no "
       "END_DATA, 39 of them readings; patches 41 to 42 are missing",
       false, firstPassFrom18},
      {"the whole wedge", cgats(grayFields, rows(true, 2)), 42, std::nullopt, false, wedge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read(c.text);
    EXPECT_EQ(reader.measuredLab.size(), c.readings);
    EXPECT_EQ(reader.readingNote, c.note);
    EXPECT_EQ(reader.stepsLost, c.lost);
    // Being cut short does not make a file unreadable: the complete rows are kept and the note
    // tells what is missing.
    EXPECT_FALSE(reader.unreadableReason);
    // The two cases that lose a step give no list, as their steps no longer line up with the 21 of
    // the wedge.
    if (c.steps.empty()) continue;
    ASSERT_EQ(reader.averagedMeasurements.size(), 21u);
    for (std::size_t step = 0; step < 21; ++step)
      EXPECT_NEAR(reader.averagedMeasurements[step].L, c.steps[step], 1e-9) << step;
  }
}
