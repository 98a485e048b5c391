/*
 * Checks the readers that turn rows of tab-separated text into Lab readings. The helpers split a
 * text into lines, build a reader, run processMeasurements and hand the reader back, so the tests
 * look at finished results. Tables of short texts settle which rows are skipped and what an
 * unreadable number becomes; longer generated wedges settle when repeated readings are averaged.
 * In the results, measuredLab holds the accepted rows in file order, while averagedMeasurements
 * and samplesPerStep depend on the reader, the usage and the number of readings.
 */
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/LabDataToString.hpp"
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"

#include <gtest/gtest.h>

using namespace shared;
using measurementtest::lines;

namespace {

template <typename Reader>
Reader read(const std::string& text, MeasurementDataUsage usage = MeasurementDataUsage::Correction) {
  Reader reader(lines(text), usage);
  reader.processMeasurements();
  return reader;
}

// This reader gets its own helper because its constructor takes a third argument, isCSV, which the
// template above does not pass.
DataToolCIELabFile readDataTool(const std::string& text, MeasurementDataUsage usage = MeasurementDataUsage::Correction,
                                bool isCSV = false) {
  DataToolCIELabFile reader(lines(text), usage, isCSV);
  reader.processMeasurements();
  return reader;
}

// Lightness restarts after 21 rows: with a count of 42 and a step of 4, it runs from 95 down to 15
// twice. The prefix supplies the columns before L*, and so decides at which index L* stands. A
// count of 0 leaves the header alone.
std::string wedge(const std::string& header, const std::string& prefix, int count, double step) {
  std::string text = header;
  for (int i = 0; i < count; ++i)
    text += "\n" + prefix + std::to_string(95.0 - (i % 21) * step) + "\t0.5\t-0.5";
  return text;
}

}  // namespace

TEST(DataToolCIELabFile, RowsTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<CIELab> lab;
  };
  // An empty L* field drops the row, but a filled one that does not read becomes 50; "52,1"
  // therefore gives 50, not 52. In the case starting with a line feed, the empty first line is
  // taken as the header, so the GRAY line becomes data: "Lab_L" reads as 50 and the letters A and
  // B as 0.
  const std::vector<Case> cases{
      {"header only", "GRAY\tLab_L\tA\tB", {}},
      {"one row", "GRAY\tLab_L\tA\tB\n128\t52.1\t0.3\t-1.2", {{52.1, 0.3, -1.2}}},
      {"L* that does not read is 50", "GRAY\n1\tx\t0.3\t-1.2", {{50, 0.3, -1.2}}},
      {"no decimal comma", "GRAY\n1\t52,1\t0\t0", {{50, 0, 0}}},
      {"blank, empty L* and short rows are skipped", "GRAY\n\n1\t\t2\t3\n1\t50\t2\n1\t50", {}},
      {"comma-separated rows are single fields", "GRAY,L,A,B\n1,50,0,0", {}},
      {"only the first line is the header", "\nGRAY\tLab_L\tA\tB", {{50, 0, 0}}},
      {"further fields ignored", "GRAY\n1\t40\t1\t2\textra", {{40, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = readDataTool(c.text);
    EXPECT_EQ(reader.measuredLab, c.lab);
    EXPECT_EQ(reader.labLIndex, 1);
    EXPECT_EQ(reader.allLocatedSamples.size(), c.lab.size());
  }
  // Setting isCSV does not make the reader accept this comma-separated row.
  EXPECT_TRUE(readDataTool("GRAY\n1,50,0,0", MeasurementDataUsage::Correction, true).measuredLab.empty());
}

TEST(DataToolCIELabFile, ReadsWhatTheScannedTargetWindowWrites) {
  std::vector<CIELab> values;
  // L* runs from 95 to 10 and a* from 0 to 2.5, so a swapped column or a changed order would show.
  for (int i = 0; i < 21; ++i) values.emplace_back(95.0 - i * 4.25, 0.125 * i, -0.5);
  const LabDataToString text(values);
  ASSERT_TRUE(text.labString.has_value());
  const auto reader = readDataTool(*text.labString);
  // The reader takes the first line as a header, so equal sizes also prove that the written text
  // starts with one; without it the first reading would be lost and 20 would remain.
  ASSERT_EQ(reader.measuredLab.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(reader.measuredLab[i].L, values[i].L, 0.01);
}

TEST(DataToolCIELabFile, AveragesReplicatesForCorrectionOnly) {
  const auto text = wedge("GRAY\tLab_L\tA\tB", "1\t", 42, 4.0);
  auto reader = readDataTool(text);
  EXPECT_EQ(reader.samplesPerStep, 2);
  EXPECT_EQ(reader.averagedMeasurements.size(), 21u);
  // ICCProfiling averages just as Correction does; of the usages tried here, Partitioning alone
  // keeps the 42 readings apart.
  reader = readDataTool(text, MeasurementDataUsage::ICCProfiling);
  EXPECT_EQ(reader.averagedMeasurements.size(), 21u);
  reader = readDataTool(text, MeasurementDataUsage::Partitioning);
  EXPECT_EQ(reader.samplesPerStep, 1);
  EXPECT_EQ(reader.averagedMeasurements, reader.measuredLab);
}

TEST(VLNMeasurementFile, RowsTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<CIELab> lab;
  };
  const std::string head = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B";
  // Two lines are passed over by position, whatever they hold. With an empty second line, the
  // column names fall on the third and are read as a reading: L* 50, a* and b* 0. The fallback
  // differs by column: an unreadable L* gives 50, while "0,5" in a* gives 0.
  const std::vector<Case> cases{
      {"headers only", head, {}},
      {"one reading", head + "\n7\t52.125\t-0.310\t1.042", {{52.125, -0.31, 1.042}}},
      {"empty L* left out, letters give 50, decimal comma gives 0",
       head + "\n1\t\t0\t0\n2\tabc\t1\t1\n3\t40\t0,5\t2",
       {{50, 1, 1}, {40, 0, 2}}},
      {"blank line skipped", head + "\n1\t50\t0\t0\n\n2\t40\t0\t0", {{50, 0, 0}, {40, 0, 0}}},
      {"short rows skipped", head + "\n1\t50\n1\t50\t1", {}},
      {"an empty line shifts the headers into the data",
       "Velinor Measurement Data File\n\nStep\tLab_L\tLab_A\tLab_B", {{50, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read<VLNMeasurementFile>(c.text);
    EXPECT_EQ(reader.measuredLab, c.lab);
    EXPECT_EQ(reader.averagedMeasurements, c.lab);
    EXPECT_EQ(reader.allLocatedSamples.size(), c.lab.size());
    EXPECT_EQ(reader.labLIndex, 1);
    EXPECT_EQ(reader.samplesPerStep, 1);
  }
  // An empty text yields no lines at all, so the reader must cope with having fewer lines than its
  // two headers.
  EXPECT_TRUE(read<VLNMeasurementFile>("").measuredLab.empty());
}

TEST(VLNMeasurementFile, NeverAveragesReplicates) {
  // The usage is the default, Correction, under which the same 42 rows come down to 21 in the
  // other readers that average.
  const auto reader = read<VLNMeasurementFile>(wedge("Velinor Measurement Data File\nStep\tL\tA\tB", "1\t", 42, 4.0));
  EXPECT_EQ(reader.averagedMeasurements.size(), 42u);
}

TEST(QTRStepwedgeToolMeasurementFile, AveragesByUsage) {
  struct Case {
    int readings;
    MeasurementDataUsage usage;
    int samplesPerStep;
    std::size_t averaged;
  };
  // In the 22-reading case just the first and last rows share an L*, yet two samples per step are
  // expected, giving 11 averages. The 256 readings stay single although their lightness repeats
  // after 21 rows. Without readings samplesPerStep is 0, so code dividing by it has to check
  // first.
  for (const Case& c : {Case{42, MeasurementDataUsage::Correction, 2, 21},
                        Case{42, MeasurementDataUsage::Partitioning, 1, 42},
                        Case{42, MeasurementDataUsage::SorvaneDN86x3, 2, 21},
                        Case{42, MeasurementDataUsage::ICCProfiling, 2, 21},
                        Case{256, MeasurementDataUsage::Correction, 1, 256},
                        Case{22, MeasurementDataUsage::Correction, 2, 11},
                        Case{0, MeasurementDataUsage::Correction, 0, 0}}) {
    SCOPED_TRACE(c.readings);
    const auto reader = read<QTRStepwedgeToolMeasurementFile>(wedge("Patch\tName\tL\tA\tB", "1\tA1\t", c.readings, 4.0),
                                                              c.usage);
    EXPECT_EQ(reader.labLIndex, 2);
    EXPECT_EQ(reader.measuredLab.size(), static_cast<std::size_t>(c.readings));
    EXPECT_EQ(reader.samplesPerStep, c.samplesPerStep);
    EXPECT_EQ(reader.averagedMeasurements.size(), c.averaged);
  }
}

TEST(SpyderPrintMeasurementFile, RowsTable) {
  struct Case {
    const char* name;
    std::string text;
    int labLIndex;
    std::vector<CIELab> lab;
  };
  // Without a data-format block the first row sets the L* index: three fields give 0, four give 1
  // because a line number leads. With a block, the place of LAB_L among the field names sets it,
  // and a block lacking LAB_L gives -1 and no readings. Rows after END_DATA are ignored, so "3 5 0
  // 0" does not appear; where BEGIN_DATA is absent, rows following END_DATA_FORMAT still count.
  const std::vector<Case> cases{
      {"three values", "95.20\t0.51\t-1.10\n50\t0\t0", 0, {{95.2, 0.51, -1.1}, {50, 0, 0}}},
      {"line numbers", "1\t95.20\t0.51\t-1.10\n2\t50\t0\t0", 1, {{95.2, 0.51, -1.1}, {50, 0, 0}}},
      {"a header line is read as data", "L*\ta*\tb*\n90\t0\t0", 0, {{50, 0, 0}, {90, 0, 0}}},
      {"single values skipped", "95.2\n90\t0\t0", 0, {{90, 0, 0}}},
      {"no decimal comma", "95,20\t0\t0", 0, {{50, 0, 0}}},
      {"no rows", "", 0, {}},
      // The field-name line of a data-format export is not a reading.
      {"data-format export", "BEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n"
                             "NUMBER_OF_SETS\t2\nBEGIN_DATA\n1\t95.1\t0.1\t0.2\n2\t10\t0\t0\nEND_DATA\n3\t5\t0\t0",
       1, {{95.1, 0.1, 0.2}, {10, 0, 0}}},
      {"data-format export after blank lines, no BEGIN_DATA",
       "\n\nBEGIN_DATA_FORMAT\nLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n95.1\t0\t0", 0, {{95.1, 0, 0}}},
      {"data-format export without LAB_L", "BEGIN_DATA_FORMAT\nXYZ_X\tXYZ_Y\tXYZ_Z\nBEGIN_DATA\n1\t2\t3", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reader = read<SpyderPrintMeasurementFile>(c.text, MeasurementDataUsage::Correction);
    EXPECT_EQ(reader.labLIndex, c.labLIndex);
    EXPECT_EQ(reader.measuredLab, c.lab);
    EXPECT_EQ(reader.averagedMeasurements, c.lab);
    EXPECT_EQ(reader.allLocatedSamples.size(), c.lab.size());
    EXPECT_EQ(reader.samplesPerStep, 1);
  }
}
