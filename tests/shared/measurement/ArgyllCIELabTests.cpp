/*
 * Feeds small CGATS-style .ti3 texts to the Argyll reader and checks the state it leaves behind.
 * The constructor takes the lines and the usage; `processMeasurements` then locates the columns,
 * reads the counted data block, and fills the measured, device, located and averaged lists. The
 * tests separate three outcomes: a reading that is taken, a row left out and listed in
 * `unreadRows`, and a whole file refused with a reason or an alert. The later tests cover how the
 * usage decides whether replicates are averaged, and whether a row left out costs a step.
 */
#include "shared/measurement/ArgyllCIELab.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"

#include <gtest/gtest.h>

using namespace shared;
using measurementtest::lines;

namespace {

// The result fields are filled by `processMeasurements`, not by the constructor, so the reader is
// handed out only after that call.
ArgyllCIELab read(const std::string& text, MeasurementDataUsage usage = MeasurementDataUsage::Correction) {
  ArgyllCIELab reader(lines(text), usage);
  reader.processMeasurements();
  return reader;
}

// Builds a table whose NUMBER_OF_SETS equals the number of rows unless `sets` replaces it, which
// is how the tests make a count that lies. NUMBER_OF_FIELDS stays 7 whatever `fields` holds;
// tables with three or four columns still read, so the columns must come from the format line.
std::string ti3(const std::string& fields, const std::vector<std::string>& rows, const std::string& sets = "") {
  std::string text = "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nKEYWORD \"DEVICE_CLASS\"\n"
                     "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"RGB_LAB\"\n\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\n" +
                     fields + "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " +
                     (sets.empty() ? std::to_string(rows.size()) : sets) + "\nBEGIN_DATA\n";
  for (const auto& row : rows) text += row + "\n";
  return text + "END_DATA\n";
}

}  // namespace

TEST(ArgyllCIELab, ReadsColumnsDevicesAndLocatedSamples) {
  measurementtest::AlertCounter alerts;
  // The first row uses a decimal comma: "95,12" must read as 95.12. The device values are
  // fractional to show the rounding below.
  const auto reader = read(ti3("SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B",
                               {"1 100.00 100.00 100.00 95,12 0.1 -0.2", "2 33.3 33.3 33.3 60.0 0 0",
                                "3 49.5 49.5 49.5 40.0 0 0"}));
  EXPECT_EQ(alerts.count(), 0);
  // Column indexes count from 0, and -1 means that the column is not there.
  EXPECT_EQ(reader.labLIndex, 4);
  EXPECT_EQ(reader.lumIndex, 1);
  EXPECT_EQ(reader.nameIndex, -1);
  EXPECT_EQ(reader.totalSamples, 3);
  EXPECT_EQ(reader.measuredLab, (std::vector<CIELab>{{95.12, 0.1, -0.2}, {60, 0, 0}, {40, 0, 0}}));
  // Device values are rounded to whole numbers, 33.3 to 33 and 49.5 to 50, while the Lab values
  // keep their decimals.
  EXPECT_EQ(reader.deviceSamples,
            (std::vector<DeviceLabSample>{{100, {95.12, 0.1, -0.2}}, {33, {60, 0, 0}}, {50, {40, 0, 0}}}));
  ASSERT_EQ(reader.allLocatedSamples.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.allLocatedSamples[i].readIndex, i);
    EXPECT_EQ(reader.allLocatedSamples[i].sampleName, "");
  }
  // The averaged list keeps 95.12, 60, 40 here although the devices come as 100, 33, 50. The gaps
  // in the message below follow from a range of 67 split by 16.75: 33, 49.75, 66.5, 83.25, 100.
  // Rounded, 50 has a reading, but 67 and 83 have none.
  EXPECT_EQ(measurementtest::lightness(reader.averagedMeasurements), (std::vector<double>{95.12, 60, 40}));
  // Spaced evenly, as the application spaces steps, they would stand at other RGB_R values.
  EXPECT_EQ(reader.stepsOffTheirDevices, "has no reading at RGB_R 67 and 83, though its other readings step by 16.75 "
                                         "from RGB_R 33 to 100; its steps are spaced evenly, so the steps after a "
                                         "missing one would stand at other RGB_R values than their own");
}

// A chart reader's .ti3 of a gray chart carries the black ink's amount
// (GRAY_K, 0 is paper) as its device column; RGB_R, where there is one, wins.
TEST(ArgyllCIELab, DeviceValuesFromRgbROrTheBlackInk) {
  struct Case {
    const char* fields;
    std::vector<std::string> rows;
    int lumIndex;
    std::vector<DeviceLabSample> devices;
  };
  // An ink amount is turned round to the RGB_R sense as 100 minus ink: 0 gives 100, 25.4 gives
  // 74.6 and so 75, and 100 gives 0. The row with "x" yields no device sample. In the second case
  // both columns exist and the values are taken unturned, which shows that RGB_R was used.
  const std::vector<Case> cases{
      {"SAMPLE_ID SAMPLE_LOC GRAY_K LAB_L LAB_A LAB_B",
       {"1 A1 0.00000 95 0 0", "2 A2 25.4 70 0 0", "3 A3 x 50 0 0", "4 A4 100 16 0 0"},
       2,
       {{100, {95, 0, 0}}, {75, {70, 0, 0}}, {0, {16, 0, 0}}}},
      {"SAMPLE_ID GRAY_K RGB_R LAB_L LAB_A LAB_B", {"1 100 100 95 0 0", "2 0 0 16 0 0"}, 2,
       {{100, {95, 0, 0}}, {0, {16, 0, 0}}}},
  };
  for (const auto& c : cases) {
    const auto reader = read(ti3(c.fields, c.rows));
    EXPECT_EQ(reader.lumIndex, c.lumIndex) << c.fields;
    EXPECT_EQ(reader.deviceSamples, c.devices) << c.fields;
    EXPECT_FALSE(reader.requiresReferenceSelection) << c.fields;
  }
  // Averaged by device value: the step with the most ink is the darkest,
  // whatever the file's order.
  const auto shuffled = read(ti3("SAMPLE_ID SAMPLE_LOC GRAY_K LAB_L LAB_A LAB_B",
                                 {"1 B2 100 16 0 0", "2 A1 0 95 0 0", "3 C3 50 40 0 0", "4 A2 100 18 0 0"}));
  // The two readings at ink 100 average to (16 + 18) / 2 = 17 and go last, though the file starts
  // with one of them.
  EXPECT_EQ(measurementtest::lightness(shuffled.averagedMeasurements), (std::vector<double>{95, 40, 17}));
}

TEST(ArgyllCIELab, NameColumnsAndQuotes) {
  // SAMPLE_NAME supplies the name even though SAMPLE_LOC comes first, and the quotes are stripped
  // from it.
  auto reader = read(ti3("SAMPLE_LOC SAMPLE_NAME LAB_L LAB_A LAB_B", {"x \"A1\" 50 0 0"}));
  EXPECT_EQ(reader.nameIndex, 1);
  EXPECT_EQ(reader.allLocatedSamples.at(0).sampleName, "A1");
  // The split ignores quotes: a quoted name with a space shifts the columns.
  reader = read(ti3("LAB_L LAB_A LAB_B SAMPLE_NAME", {"50 1 2 \"A 1\""}));
  EXPECT_EQ(reader.allLocatedSamples.at(0).sampleName, "A");
  // With the name in front, its second half lands in the LAB_L column and the row gives no
  // reading. In the case above, the name came last, so only the name itself was damaged.
  reader = read(ti3("SAMPLE_NAME LAB_L LAB_A LAB_B", {"\"A 1\" 50 0 0"}));
  EXPECT_TRUE(reader.measuredLab.empty());
}

TEST(ArgyllCIELab, ComplaintsTable) {
  struct Case {
    const char* name;
    std::string text;
    int complaints;
    std::size_t readings;
  };
  // Each text has one defect, apart from the count of 0, which is a valid empty table and draws no
  // complaint. The count 4000000000 does not fit a signed 32-bit int, so it must be caught before
  // it is used as a size. In the last case the second counted row would be END_DATA itself.
  const std::vector<Case> cases{
      {"no lines", "", 1, 0},
      {"no LAB_L column", ti3("SAMPLE_ID XYZ_X XYZ_Y XYZ_Z", {"1 1 2 3"}), 1, 0},
      {"format line is the last line", "CTI3\nBEGIN_DATA_FORMAT", 1, 0},
      {"no NUMBER_OF_SETS", "CTI3\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nBEGIN_DATA\n50 0 0\nEND_DATA", 1, 0},
      {"NUMBER_OF_SETS not a number", ti3("LAB_L LAB_A LAB_B", {"50 0 0"}, "many"), 1, 0},
      {"negative NUMBER_OF_SETS", ti3("LAB_L LAB_A LAB_B", {"50 0 0"}, "-1"), 1, 0},
      {"NUMBER_OF_SETS past the end", ti3("LAB_L LAB_A LAB_B", {"50 0 0"}, "4000000000"), 1, 0},
      {"no BEGIN_DATA", "CTI3\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nNUMBER_OF_SETS 1\n50 0 0", 1, 0},
      {"NUMBER_OF_SETS 0", ti3("LAB_L LAB_A LAB_B", {}, "0"), 0, 0},
      {"count covers END_DATA: the block is short", ti3("LAB_L LAB_A LAB_B", {"50 0 0"}, "2"), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    measurementtest::AlertCounter alerts;
    const auto reader = read(c.text);
    // Told once: through the hook, or by the reason the caller tells.
    EXPECT_EQ(alerts.count() + (reader.unreadableReason ? 1 : 0), c.complaints);
    EXPECT_EQ(reader.measuredLab.size(), c.readings);
    // A refused file must leave no partial results that a caller could mistake for a measurement.
    if (c.readings == 0) {
      EXPECT_TRUE(reader.averagedMeasurements.empty());
      EXPECT_TRUE(reader.allLocatedSamples.empty());
      EXPECT_TRUE(reader.deviceSamples.empty());
    }
  }
}

// A bad device value costs only the device sample: the Lab reading stays. A bad Lab value drops
// the row from all lists. "nan" and 1e300 both parse as doubles but give no device value, since
// neither can be rounded to a usable whole number.
TEST(ArgyllCIELab, UnreadableValuesTable) {
  struct Case {
    std::string row;
    std::vector<CIELab> lab;
    std::size_t devices;
  };
  // A made-up L*, a* or b* would pass for a real step: the row gives no reading.
  for (const Case& c : {Case{"1 x 50 0 0", {{50, 0, 0}}, 0}, Case{"1 10 dark 0 0", {}, 0},
                        Case{"1 10 50 n/a ?", {}, 0}, Case{"1 nan 50 0 0", {{50, 0, 0}}, 0},
                        Case{"1 1e300 50 0 0", {{50, 0, 0}}, 0}}) {
    SCOPED_TRACE(c.row);
    const auto reader = read(ti3("SAMPLE_ID RGB_R LAB_L LAB_A LAB_B", {c.row}));
    EXPECT_EQ(reader.measuredLab, c.lab);
    EXPECT_EQ(reader.allLocatedSamples.size(), c.lab.size());
    EXPECT_EQ(reader.deviceSamples.size(), c.devices);
  }
}

// What the reader could not take is said in the file's own terms: which rows
// were left out and why, how a cut or short block ends, and lines past the
// counted block.
TEST(ArgyllCIELab, SaysWhichRowsItLeftOutAndHowABlockIsCut) {
  // SAMPLE_ID supplies the patch number in the messages, next to the line number in the file.
  const std::string fields = "SAMPLE_ID LAB_L LAB_A LAB_B";
  const std::vector<std::string> whole{"1 95.0 0 0", "2 50.0 0 0", "3 5.0 0 0"};
  struct Case {
    const char* name;
    std::string text;
    std::size_t readings;
    std::vector<std::string> unread;
    std::optional<std::string> reason;
    std::optional<std::string> note;
  };
  // The data rows start on line 15 of ti3().
  std::string cut = ti3(fields, whole, "3");
  // Keeps four characters of the second row, so the text ends in "2 50" without END_DATA. The
  // leftover 50 looks like a good L*, which is why a cut block must not be read up to its end.
  cut = cut.substr(0, cut.find("2 50.0") + 4);
  // The first four cases have a count that fits the block: bad rows are listed and the good ones
  // kept. In the others the count and the block disagree or BEGIN_DATA is missing, so nothing is
  // read and one reason covers the file. With a count of 2 for three rows, the first two are not
  // taken either. An empty line uses up one of the counted sets, hence a count of 4 for two
  // readings.
  const std::vector<Case> cases{
      {"not a number", ti3(fields, {"1 95.0 0 0", "2 zz 0 0", "3 5.0 0 0"}), 2,
       {"line 16 (patch 2): L* \"zz\" is not a finite number"}, std::nullopt, std::nullopt},
      {"not finite", ti3(fields, {"1 nan 0 0", "2 inf 0 0", "3 -INF 0 0"}), 0,
       {"line 15 (patch 1): L* \"nan\" is not a finite number", "line 16 (patch 2): L* \"inf\" is not a finite number",
        "line 17 (patch 3): L* \"-INF\" is not a finite number"},
       std::nullopt, std::nullopt},
      {"a* or b* not a number", ti3(fields, {"1 95.0 0 0", "2 50.1 nan 2.0", "3 5.0 0 x"}), 1,
       {"line 16 (patch 2): a* \"nan\" is not a finite number", "line 17 (patch 3): b* \"x\" is not a finite number"},
       std::nullopt, std::nullopt},
      {"cut to two columns, and an empty line the count counts",
       ti3(fields, {"1 95 0 0", "2 53.38", "", "3 5 0 0"}, "4"), 2,
       {"line 16 (patch 2): 2 columns, but its reading needs 4", "line 17: the line is empty"}, std::nullopt,
       std::nullopt},
      {"cut inside a row", cut, 0, {},
       "is cut short: NUMBER_OF_SETS gives 3 readings, but it ends 2 lines after BEGIN_DATA, with no "
       "END_DATA, 1 of them a reading",
       std::nullopt},
      {"more sets than rows", ti3(fields, whole, "240"), 0, {},
       "is short: NUMBER_OF_SETS gives 240 readings, but its data block holds only 3 lines before END_DATA, 3 of them "
       "readings",
       std::nullopt},
      {"fewer sets than rows", ti3(fields, whole, "2"), 0, {},
       "gives NUMBER_OF_SETS 2, but its data block holds 3 rows before END_DATA: the header's count is smaller than "
       "the rows, so which of them are the sheet's readings cannot be told",
       std::nullopt},
      {"no BEGIN_DATA", "CTI3\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nNUMBER_OF_SETS 1\n50 0 0", 0, {},
       "has no BEGIN_DATA line", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    measurementtest::AlertCounter alerts;
    const auto reader = read(c.text);
    EXPECT_EQ(reader.measuredLab.size(), c.readings);
    std::vector<std::string> unread;
    // Compares the finished wording, since these texts name the line, patch and column to look at.
    for (const auto& row : reader.unreadRows) unread.push_back(row.description());
    EXPECT_EQ(unread, c.unread);
    EXPECT_EQ(reader.unreadableReason, c.reason);
    EXPECT_EQ(reader.readingNote, c.note);
    // The reason is the complaint; the caller tells it.
    EXPECT_EQ(alerts.count(), 0);
  }
}

TEST(ArgyllCIELab, OnlyTheFirstTableIsRead) {
  // Two complete tables in a row. The second must neither add readings nor make the first one's
  // count of 1 look too small.
  const auto text = ti3("LAB_L LAB_A LAB_B", {"50 0 0"}) + ti3("LAB_L LAB_A LAB_B", {"40 0 0", "30 0 0"});
  EXPECT_EQ(read(text).measuredLab, (std::vector<CIELab>{{50, 0, 0}}));
}

TEST(ArgyllCIELab, AveragingPathsByUsage) {
  // Two passes of eleven steps without names or devices: 95, 87 down to 15, then 96, 88 down to
  // 16. Only the way the lightness falls and jumps back can tell which rows are replicates.
  std::vector<std::string> unnamedRows;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 11; ++s) unnamedRows.push_back(std::to_string(95 - 8 * s + pass) + " 0 0");
  const auto plain = ti3("LAB_L LAB_A LAB_B", unnamedRows);
  auto reader = read(plain);
  EXPECT_FALSE(reader.requiresReferenceSelection);
  EXPECT_FALSE(reader.pendingLocatedSamples.has_value());
  EXPECT_EQ(reader.averagedMeasurements.size(), 11u);
  // The first step averages 95 and 96.
  EXPECT_DOUBLE_EQ(reader.averagedMeasurements.front().L, 95.5);
  // For these usages each reading counts by itself, so all 22 stay in file order and nothing is
  // averaged.
  for (auto usage : {MeasurementDataUsage::ICCProfiling, MeasurementDataUsage::Partitioning,
                     MeasurementDataUsage::TransmissiveCorrection}) {
    EXPECT_EQ(read(plain, usage).averagedMeasurements, read(plain, usage).measuredLab);
    EXPECT_EQ(read(plain, usage).averagedMeasurements.size(), 22u);
  }
  std::vector<std::string> deviceRows;
  // Gives devices 0, 100, 0, 100 with L* 20, 21, 22, 23. Correction averages by device: 21 and 23
  // give 22 for device 100, 20 and 22 give 21 for device 0, with device 100 first. ICC profiling
  // keeps all four.
  for (int i = 0; i < 4; ++i) deviceRows.push_back(std::to_string(i % 2 * 100) + " " + std::to_string(20 + i) + " 0 0");
  EXPECT_EQ(read(ti3("RGB_R LAB_L LAB_A LAB_B", deviceRows), MeasurementDataUsage::ICCProfiling).averagedMeasurements.size(), 4u);
  EXPECT_EQ(measurementtest::lightness(read(ti3("RGB_R LAB_L LAB_A LAB_B", deviceRows)).averagedMeasurements),
            (std::vector<double>{22, 21}));
}

TEST(ArgyllCIELab, AFileWithoutLinesIsLogged) {
  std::vector<platform::LogRecord> records;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) { records.push_back(record); });
  read("");
  // The capture refers to the local `records`, so it has to be replaced before that vector goes
  // out of scope.
  platform::SystemLog::captureForTesting({});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Can not read loaded measurement data file");
  EXPECT_EQ(records[0].level, platform::LogLevel::error);
}

// A row cut short is left out without moving any other reading to another
// step: its step keeps its other replicate, or the file is marked as having
// lost a step (the caller then refuses it, naming the row).
TEST(ArgyllCIELab, ASkippedRowMovesNoStep) {
  // Falls from 95 at step 0 to 5 at step 20, with 50 at step 10, the step whose row gets cut.
  const auto L = [](int step) { return 95 - 4.5 * step; };
  // Two passes over a 21-step wedge, the first 0.2 lighter; the second
  // pass's step 10 (row 32) is cut short.
  const auto wedge = [&](bool devices, int passes, const std::string& cutRow) {
    std::vector<std::string> rows;
    for (int pass = 0; pass < passes; ++pass)
      for (int step = 0; step < 21; ++step) {
        const int id = pass * 21 + step + 1;
        const std::string device = devices ? " " + std::to_string(100 - 5 * step) : "";
        // The two shifts cancel when a step has both readings. A step left with only its
        // first-pass reading shows as 0.2 too light, so a wrong pairing would be visible.
        const double shift = passes == 1 ? 0 : (pass == 0 ? 0.2 : -0.2);
        rows.push_back(id == (passes == 1 ? 11 : 32) ? cutRow
                                                     : std::to_string(id) + device + " " +
                                                           platform::formatC("%.2f", L(step) + shift) + " 0 0");
      }
    return ti3(devices ? "SAMPLE_ID RGB_R LAB_L LAB_A LAB_B" : "SAMPLE_ID LAB_L LAB_A LAB_B", rows);
  };
  struct Case {
    const char* name;
    std::string text;
    MeasurementDataUsage usage;
    bool lost;
  };
  const auto correction = MeasurementDataUsage::Correction;
  // A step survives if another reading of it remains and the reader can still tell which step the
  // cut row belonged to. The passes tell it without devices, and the device value 50 tells it
  // where the cut row keeps it. A row cut to "32" has lost that link, a single pass has no
  // replicate, and partitioning does not pool replicates, so these count as lost.
  const std::vector<Case> cases{
      {"replicates in passes, no device values", wedge(false, 2, "32 50.00"), correction, false},
      {"replicates of one device value", wedge(true, 2, "32 50 50.00"), correction, false},
      {"one reading a step", wedge(false, 1, "11 50.00"), correction, true},
      {"one reading a step, with device values", wedge(true, 1, "11 50 50.00"), correction, true},
      {"replicates, but the cut row's device value is gone", wedge(true, 2, "32"), correction, true},
      {"every reading its own place", wedge(true, 2, "32 50 50.00"), MeasurementDataUsage::Partitioning, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read(c.text, c.usage);
    ASSERT_EQ(reader.unreadRows.size(), 1u);
    // The flag on the row and the one on the whole file have to agree when just one row is unread.
    EXPECT_EQ(reader.unreadRows[0].stepLost, c.lost);
    EXPECT_EQ(reader.stepsLost, c.lost);
    if (c.lost) continue;
    ASSERT_EQ(reader.averagedMeasurements.size(), 21u);
    // Step 10 must come out as 50.2, its first-pass reading alone. All other steps must hit their
    // own value, which fails if the readings after the cut row slide up by one.
    for (int step = 0; step < 21; ++step)
      EXPECT_NEAR(reader.averagedMeasurements[static_cast<std::size_t>(step)].L, L(step) + (step == 10 ? 0.2 : 0),
                  1e-9)
          << step;
  }
}
