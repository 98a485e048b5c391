/*
 * Checks how the text of a measurement file is recognised and turned into lightness values. The
 * lines are passed in memory, already split, so nothing here touches the disk. The tests go from
 * detection alone, through its two kinds of failure, to a whole read that returns the detected
 * format beside the values.
 */
#include "main/curves/MeasurementReader.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

using Format = MeasurementReader::Format;

TEST(MeasurementReader, TheFirstNonBlankLineDecidesTheFormat) {
  const struct {
    std::vector<std::string> lines;
    Format format;
  } cases[] = {
      {{"", "  \t", "\t", "CGATS.17"}, Format::cgats},
      {{"LGOROWLENGTH 10"}, Format::cgats},
      {{"CTI3"}, Format::argyllTI3},
      {{"BEGIN_DATA_FORMAT"}, Format::spyderPrint},
      {{"Patch\tL"}, Format::stepWedgeTool},
      {{"GRAY\tL"}, Format::dataTool},
      {{"Velinor Lab"}, Format::velinorLab},
  };
  // The deciding line is the last one in every case, so printing it identifies the case that
  // failed.
  for (const auto& c : cases) EXPECT_EQ(MeasurementReader::format(c.lines), c.format) << c.lines.back();
  EXPECT_EQ(MeasurementReader::formatFromRawValue("Argyll .ti3"), Format::argyllTI3);
  EXPECT_FALSE(MeasurementReader::formatFromRawValue("argyll"));
}

TEST(MeasurementReader, UnrecognisedAndEmptyFilesSaySo) {
  // Matching is exact: a leading space or lower case defeats it, and a valid marker on the second
  // line comes too late.
  for (const std::vector<std::string>& lines : {std::vector<std::string>{" CGATS"}, {"cgats"}, {"notes", "CGATS"}}) {
    try {
      MeasurementReader::format(lines);
      // Without this, a call that throws nothing would skip the catch block and pass unnoticed.
      ADD_FAILURE() << lines.front();
    } catch (const MeasurementReader::ReadError& error) {
      EXPECT_EQ(error.kind(), MeasurementReader::ReadError::Kind::unrecognized);
      EXPECT_EQ(error.firstLine(), lines.front());
    }
  }
  try {
    // The message quotes at most 60 characters of the first line, so 40 of these 100 are cut.
    MeasurementReader::format({std::string(100, 'x')});
    ADD_FAILURE();
  } catch (const MeasurementReader::ReadError& error) {
    EXPECT_EQ(std::string(error.what()),
              "this file is not a measurement format this reads. Its first line is \"" + std::string(60, 'x') +
                  "\". Supported: CGATS, Argyll .ti3, the scanned-target tool's text export, the QuadToneRIP "
                  "stepwedge tool, SpyderPrint, and Velinor's Lab export.");
  }
  // No lines at all and only blank lines give the same message.
  for (const std::vector<std::string>& lines : {std::vector<std::string>{}, {"", " ", "\t"}}) {
    try {
      MeasurementReader::format(lines);
      ADD_FAILURE();
    } catch (const MeasurementReader::ReadError& error) {
      EXPECT_STREQ(error.what(), "the measurement file is empty");
    }
  }
}

TEST(MeasurementReader, ReadsLightnessPerPatchAndPerStep) {
  const std::vector<std::string> lines = {
      "CTI3", "", "NUMBER_OF_FIELDS 4", "BEGIN_DATA_FORMAT", "SAMPLE_ID LAB_L LAB_A LAB_B", "END_DATA_FORMAT", "",
      "NUMBER_OF_SETS 3", "BEGIN_DATA", "1 90.5 0 0", "2 50.25 1 1", "3 10.125 0 0", "END_DATA"};
  const auto readings = MeasurementReader::read(lines);
  EXPECT_EQ(readings.format, Format::argyllTI3);
  // LAB_L is the second of the four columns, so these values come from the column names and not
  // from the first number in a row.
  EXPECT_EQ(readings.perPatch, (std::vector<double>{90.5, 50.25, 10.125}));
  EXPECT_FALSE(readings.perStep.empty());
}

}  // namespace
}  // namespace tool
