/*
 * Checks how a chart reference becomes a map from patch name to device value, and how that map is
 * used on measured readings. Most tests wrap a few data lines with reference(), construct a
 * ChartReferenceFile and compare its public fields; errorOf() serves the texts that must be
 * refused. The last two tests load .ti2 files from disk and hand deviceByName to an ArgyllCIELab
 * reader, whose applyReference() groups the readings by device value.
 */
#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/ChartReferenceFile.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

using namespace shared;

namespace {

// NUMBER_OF_SETS is 9 however many lines data holds. References with a single line still load, so
// the count is not held against the rows.
std::string reference(const std::string& format, const std::string& data, const std::string& head = "CTI2\n") {
  return head + "DESCRIPTOR \"Test chart\"\nBEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 9\nBEGIN_DATA\n" +
         data + "\nEND_DATA\n";
}

// ADD_FAILURE() marks the test as failed but lets it run on, so a value must still be returned.
// The errors table has no case that expects unreadable, so its comparison fails as well.
ChartReferenceFileError::Kind errorOf(const std::string& text) {
  try {
    ChartReferenceFile file(text);
  } catch (const ChartReferenceFileError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no error";
  return ChartReferenceFileError::Kind::unreadable;
}

}  // namespace

TEST(ChartReferenceFile, ColumnsAndValues) {
  // Nine lines leave three patches. 50.6 is rounded to 51 and -0.5 to -1, and the second A2
  // replaces the first. The quoted 7, the empty name, inf, the decimal comma and the line without
  // a value are each passed over without refusing the file.
  ChartReferenceFile file(reference("SAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B",
                                    "1 \"A1\" 50.6 50.6 50.6\n\n2 A2 12.5 0 0\n3 A3 -0.5 0 0\n4 A4 \"7\" 0 0\n"
                                    "5 \"\" 3 0 0\n6 A6 inf 0 0\n7 A7 1,5 0 0\n8 A8\n9 A2 99 0 0"));
  EXPECT_EQ(file.deviceColumn, "RGB_R");
  EXPECT_EQ(file.deviceByName, (std::map<std::string, int>{{"A1", 51}, {"A2", 99}, {"A3", -1}}));
  EXPECT_EQ(file.descriptor, "Test chart");
  EXPECT_FALSE(file.isCalibrationTarget);
  EXPECT_EQ(file.distinctDeviceValues(), 3);

  // With both name columns present SAMPLE_NAME is taken, so the patch is N1 and not x.
  EXPECT_EQ(ChartReferenceFile(reference("SAMPLE_LOC SAMPLE_NAME GRAY", "x N1 3")).deviceByName,
            (std::map<std::string, int>{{"N1", 3}}));
  EXPECT_EQ(ChartReferenceFile(reference("SAMPLE_NAME GRAY", "A1 3")).deviceColumn, "GRAY");
  // A printer chart's black ink: 0 is paper, so the device value is 100 - K.
  const ChartReferenceFile ink(reference("SAMPLE_ID SAMPLE_LOC GRAY_K XYZ_X XYZ_Y XYZ_Z",
                                         "1 \"A1\" 0.00000 96.42 100 82.49\n2 \"A2\" 24.6 1 1 1\n3 \"A3\" 100 1 1 1"));
  EXPECT_EQ(ink.deviceColumn, "GRAY_K");
  // 24.6 of ink leaves 75.4, which is stored as 75.
  EXPECT_EQ(ink.deviceByName, (std::map<std::string, int>{{"A1", 100}, {"A2", 75}, {"A3", 0}}));
  // RGB_R is taken before GRAY_K; the ink column would have turned this 100 into 0.
  EXPECT_EQ(ChartReferenceFile(reference("SAMPLE_NAME GRAY_K RGB_R", "A1 100 100")).deviceByName,
            (std::map<std::string, int>{{"A1", 100}}));
  // Lines after END_DATA are not read.
  EXPECT_EQ(ChartReferenceFile(reference("SAMPLE_NAME RGB_R", "A1 3") + "A2 4\n").deviceByName.size(), 1u);
  // CR LF line ends.
  EXPECT_EQ(ChartReferenceFile("BEGIN_DATA_FORMAT\r\nSAMPLE_NAME RGB_R\r\nBEGIN_DATA\r\nA1 5\r\nEND_DATA\r\n").deviceByName,
            (std::map<std::string, int>{{"A1", 5}}));
}

TEST(ChartReferenceFile, TokensKeepQuotedSpaces) {
  // Quotes stay in the token, and a quote opened inside a word still protects the spaces up to its
  // end. Keeping them matters later: a patch name loses its quotes, while a device value in quotes
  // is not read as a number.
  EXPECT_EQ(ChartReferenceFile::tokenize("  1\t\"A 1\"  x\"y z\" "), (std::vector<std::string>{"1", "\"A 1\"", "x\"y z\""}));
  EXPECT_TRUE(ChartReferenceFile::tokenize(" \t ").empty());
  EXPECT_EQ(ChartReferenceFile(reference("SAMPLE_NAME RGB_R", "\"A 1\" 7")).deviceByName,
            (std::map<std::string, int>{{"A 1", 7}}));
}

TEST(ChartReferenceFile, ErrorsTable) {
  using K = ChartReferenceFileError::Kind;
  struct Case {
    const char* name;
    std::string text;
    K kind;
  };
  // The field names come from the line right after BEGIN_DATA_FORMAT. A blank line there is an
  // empty list, so the error is the missing name column and not noDataFormat.
  const std::vector<Case> cases{
      {"no format block", "CTI2\nBEGIN_DATA\nA1 5\nEND_DATA", K::noDataFormat},
      {"format block on the last line", "CTI2\nBEGIN_DATA_FORMAT", K::noDataFormat},
      {"no name column", reference("SAMPLE_ID RGB_R", "1 5"), K::noPatchNameColumn},
      {"empty format line", "BEGIN_DATA_FORMAT\n\nBEGIN_DATA\nA1 5", K::noPatchNameColumn},
      {"no device column", reference("SAMPLE_NAME LAB_L", "A1 5"), K::noDeviceColumn},
      {"no BEGIN_DATA", "BEGIN_DATA_FORMAT\nSAMPLE_NAME RGB_R\nA1 5", K::noPatches},
      {"no readable line", reference("SAMPLE_NAME RGB_R", "A1 x\nA2 \"5\""), K::noPatches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.text), c.kind);
  }
  // This text has no BEGIN_DATA either, but the missing name column is what gets told, so the
  // columns are checked before the patches. SAMPLE_ID does not count as a patch name.
  try {
    ChartReferenceFile file(std::string("BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R"));
  } catch (const ChartReferenceFileError& error) {
    EXPECT_STREQ(error.what(),
                 "This reference has no patch-name column (SAMPLE_NAME or SAMPLE_LOC), so its values cannot be "
                 "matched to the measured patches.");
  }
  try {
    // A file that cannot be opened ends in the same error type as a bad text, so one handler
    // serves both. rfind() with position 0 checks just the start of the message and leaves the
    // rest of it open.
    ChartReferenceFile::load(testsupport::temporaryHome() / "missing.ti2");
    FAIL();
  } catch (const ChartReferenceFileError& error) {
    EXPECT_EQ(error.kind(), K::unreadable);
    EXPECT_EQ(std::string(error.what()).rfind("This file could not be read: ", 0), 0u);
  }
}

TEST(ChartReferenceFile, DescriptorTable) {
  struct Case {
    std::string head;
    std::optional<std::string> descriptor;
  };
  // The first line that starts with DESCRIPTOR decides: if it has no quoted text there is no
  // descriptor, even when a good line follows. A quote left open runs to the end of its line, and
  // a line that starts with a space does not count.
  for (const Case& c : {Case{"DESCRIPTOR \"One\" \"Two\"\nDESCRIPTOR \"Three\"\n", "One"},
                        Case{"DESCRIPTOR no quotes\nDESCRIPTOR \"Later\"\n", std::nullopt},
                        Case{"DESCRIPTOR \"open\n", "open"}, Case{" DESCRIPTOR \"indented\"\n", std::nullopt}}) {
    ChartReferenceFile file(c.head + "BEGIN_DATA_FORMAT\nSAMPLE_NAME RGB_R\nBEGIN_DATA\nA1 1\n");
    EXPECT_EQ(file.descriptor, c.descriptor) << c.head;
  }
}

TEST(ChartReferenceFile, ScaleAndCoverage) {
  // This constructor takes the values ready-made, with no text to parse. The scale is judged by
  // those values: 0 and 100 pass for percent, 255 does not, and neither does an empty reference.
  ChartReferenceFile percent({{"A1", 0}, {"A2", 100}}, std::nullopt, "RGB_R", false);
  EXPECT_TRUE(percent.looksLikePercentScale());
  EXPECT_FALSE(ChartReferenceFile({{"A1", 255}}, std::nullopt, "RGB_R", false).looksLikePercentScale());
  EXPECT_FALSE(ChartReferenceFile({}, std::nullopt, "RGB_R", false).looksLikePercentScale());

  const auto& builtIn = ChartReferenceFile::builtInCalibrationTarget();
  EXPECT_EQ(builtIn.deviceByName.size(), 324u);
  EXPECT_EQ(builtIn.descriptor, "VLN-CalTarget-v1");
  EXPECT_EQ(builtIn.deviceColumn, "RGB_R");
  EXPECT_TRUE(builtIn.isCalibrationTarget);

  std::vector<LocatedLabSample> samples;
  // Each sample gets a name and an empty reading, which is enough because coverage goes by names.
  for (const auto& [name, value] : builtIn.deviceByName) samples.push_back({name, 0, {}});
  auto coverage = builtIn.coverage(samples);
  EXPECT_TRUE(coverage.isComplete());
  EXPECT_EQ(coverage.summary(), "All 324 measured patches are named in this reference.");
  // 24 samples get a name that the target does not have, which leaves 324 - 24 = 300 matches.
  for (int i = 0; i < 24; ++i) samples[static_cast<std::size_t>(i)].sampleName = "x";
  coverage = builtIn.coverage(samples);
  EXPECT_FALSE(coverage.isComplete());
  EXPECT_EQ(coverage.summary(), "300 of 324 measured patches are named in this reference; the other 24 would be discarded.");
  EXPECT_EQ(builtIn.coverage(std::vector<LocatedLabSample>(51)).summary(),
            "None of the 51 measured patches are named in this reference.");
  EXPECT_EQ(builtIn.coverage({}).summary(), "None of the 0 measured patches are named in this reference.");
  // With no samples there is nothing unmatched, yet this must not pass for a complete match.
  EXPECT_FALSE(builtIn.coverage({}).isComplete());
  EXPECT_EQ(ChartReferenceFile::openableTypes(), (std::vector<std::string>{"txt", "ti1", "ti2", "cgats", "cie", "csv"}));
}

TEST(ChartReferenceFile, MatchingTheBuiltInTarget) {
  // A copy, since a patch is erased from it below and the built-in target is handed out by
  // reference.
  auto names = ChartReferenceFile::builtInCalibrationTarget().deviceByName;
  // Without END_DATA the block runs to the end of the text, which lets Z1 be appended below as one
  // more patch.
  std::string text = "BEGIN_DATA_FORMAT\nSAMPLE_NAME RGB_R\nBEGIN_DATA\n";
  for (const auto& [name, value] : names) text += name + " " + std::to_string(value) + "\n";
  // The text has no DESCRIPTOR, so the target is recognised by its patches. They must agree as a
  // whole: one patch more or one fewer, and it is no longer the target.
  EXPECT_TRUE(ChartReferenceFile(text).isCalibrationTarget);
  EXPECT_FALSE(ChartReferenceFile(text + "Z1 3\n").isCalibrationTarget);
  names.erase(names.begin());
  EXPECT_FALSE(ChartReferenceFile::matchesCalibrationTarget(names));
}

TEST(ChartReferenceFile, ArgyllChartReferenceSettlesPendingReadings) {
  const auto file = ChartReferenceFile::load(testsupport::fixturesDir() / "measurement" / "wedge21x2.ti2");
  EXPECT_EQ(file.deviceColumn, "RGB_R");
  EXPECT_EQ(file.deviceByName.size(), 42u);
  // The 42 names share 21 values, and these become the 21 averaged steps below.
  EXPECT_EQ(file.distinctDeviceValues(), 21);
  EXPECT_TRUE(file.looksLikePercentScale());
  EXPECT_EQ(file.descriptor, "Argyll Calibration Target chart information 2");

  const auto bytes = platform::readFile(testsupport::fixturesDir() / "measurement" / "wedge21x2-named.ti3");
  ArgyllCIELab reader(platform::splitLines(platform::decodeTextFile(bytes)), MeasurementDataUsage::Correction);
  reader.processMeasurements();
  EXPECT_TRUE(file.coverage(reader.allLocatedSamples).isComplete());
  // Treat the readings as pending, as a window would after an unsure grouping.
  reader.pendingLocatedSamples = reader.allLocatedSamples;
  // Both fields matter: without pendingLocatedSamples, applyReference() would hand back the old
  // averages and leave this flag set.
  reader.requiresReferenceSelection = true;
  const auto averaged = reader.applyReference(file.deviceByName);
  EXPECT_FALSE(reader.requiresReferenceSelection);
  ASSERT_EQ(averaged.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_NEAR(averaged[i].L, reader.averagedMeasurements[i].L, 1e-9);
}

// The shipped step wedge's .ti2 carries the black ink (GRAY_K): it is a
// reference, A1 paper to A21 full ink, and settles readings that wait for one.
TEST(ChartReferenceFile, TheShippedStepWedgeIsAReference) {
  const auto file = ChartReferenceFile::load(std::filesystem::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Step Wedge 21.ti2");
  EXPECT_EQ(file.deviceColumn, "GRAY_K");
  ASSERT_EQ(file.deviceByName.size(), 21u);
  // The device value falls by 5 from patch to patch: A1 is 100, A11 is 50 and A21 is 0.
  for (int i = 0; i < 21; ++i) EXPECT_EQ(file.deviceByName.at("A" + std::to_string(i + 1)), 100 - 5 * i) << i;
  EXPECT_TRUE(file.looksLikePercentScale());

  // The rows are out of order and A21 comes twice. Joined by name to the values 0, 100 and 50,
  // they give 95, 40 and (16 + 18) / 2 = 17, light first. The 18 patches that were not measured
  // add no step.
  ArgyllCIELab reader(platform::splitLines("CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B\n"
                                           "END_DATA_FORMAT\nNUMBER_OF_SETS 4\nBEGIN_DATA\n1 A21 16 0 0\n"
                                           "2 A1 95 0 0\n3 A11 40 0 0\n4 A21 18 0 0\nEND_DATA\n"),
                      MeasurementDataUsage::Correction);
  reader.processMeasurements();
  reader.pendingLocatedSamples = reader.allLocatedSamples;
  reader.requiresReferenceSelection = true;
  EXPECT_TRUE(file.coverage(reader.allLocatedSamples).isComplete());
  EXPECT_EQ(measurementtest::lightness(reader.applyReference(file.deviceByName)), (std::vector<double>{95, 40, 17}));
}
