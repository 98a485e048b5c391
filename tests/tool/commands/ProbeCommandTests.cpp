/*
 * Runs the probe commands as a user would, each step feeding the next. The probe command fills a
 * folder with presets, a reference curve and a ramp image; read-ramp turns that image into a text
 * file of values; identify compares those values with a named probe preset. The order matters
 * because the later steps use files the earlier ones wrote. A second test covers a folder that
 * cannot be created.
 */
#include "tests/tool/commands/CommandRun.hpp"

#include "main/commands/ProbeCommand.hpp"
#include "main/presets/XMPPresetReader.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tool {
namespace {

using testing::runTool;

TEST(ProbeCommands, ProbeReadRampAndIdentifyWorkTogether) {
  const auto reference = ProbeCommand::probeReferenceCurve();
  EXPECT_EQ(reference.count(), 1024);
  EXPECT_EQ(reference.samples().front(), 0.0);
  EXPECT_TRUE(reference.isNonDecreasing());

  // Neither folder exists yet, so the command has to create both levels.
  const auto folder = testsupport::temporaryHome() / "new" / "probe";
  const auto probe = runTool({"probe", folder.string()});
  ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
  EXPECT_NE(probe.out.find("wrote Sorvane Probe 04.xmp  (4 points, predicted fit "), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("(comb, 33 points, \u00b13 amplitude, period 16 input levels)"), std::string::npos);
  EXPECT_TRUE(probe.out.ends_with("\nRead HOW-TO-RUN-THE-PROBE.txt next.\n"));
  EXPECT_EQ(XMPPresetReader::presetFiles(folder).size(), 9u);
  const auto referenceText = platform::readFileText(folder / "probe-reference-curve.txt");
  // The text ends in a newline, and the split keeps the empty piece after it, so 258 pieces mean
  // 257 lines of text.
  EXPECT_EQ(platform::splitLinesLF(referenceText).size(), 258u);
  EXPECT_TRUE(referenceText.ends_with("\n"));
  const auto comb = XMPPresetReader::read(folder / "Sorvane Comb 33.xmp").masterPointCurve();
  ASSERT_TRUE(comb);
  // The comb swings above and below the straight line at neighbouring points. Its 33 points leave
  // 32 gaps of about 8 input levels, so one up and down swing spans the 16 levels reported above.
  EXPECT_GT(comb->points[1].output, comb->points[1].input);
  EXPECT_LT(comb->points[2].output, comb->points[2].input);
  EXPECT_EQ(comb->points.back(), (ControlPoint{255, 255}));

  const auto values = testsupport::temporaryHome() / "ramp.txt";
  const auto ramp = runTool({"read-ramp", (folder / "probe-ramp-256.tif").string(), "--out", values.string()});
  ASSERT_EQ(ramp.status, 0) << ramp.err;
  // Skips the first line of output and compares only the summary after it.
  EXPECT_EQ(ramp.out.substr(ramp.out.find('\n') + 1), "  first 0, middle 128, last 255\n");
  const auto lines = platform::splitLinesLF(platform::readFileText(values));
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines[100], "100");
  // A band needs at least one pixel: 256 bands get 8 pixels each from 2048, while 4096 would get
  // half a pixel.
  EXPECT_EQ(runTool({"read-ramp", (folder / "probe-ramp-256.tif").string(), "--bands", "4096"}).err,
            "error: this image is 2048 pixels wide, which cannot hold 4096 bands\n");
  EXPECT_EQ(runTool({"read-ramp", values.string()}).err.rfind("error: could not read an image from ", 0), 0u);

  // The probe presets are found in the current folder by name.
  const auto previous = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it is put back before the ASSERT below,
  // which would otherwise return early and leave later tests running in the wrong place.
  std::filesystem::current_path(folder);
  const auto identified = runTool({"identify", "Sorvane Probe 33", values.string()});
  std::filesystem::current_path(previous);
  ASSERT_EQ(identified.status, 0) << identified.err;
  EXPECT_NE(identified.out.find("probe        Sorvane Probe 33  (33 control points)\n"), std::string::npos);
  EXPECT_NE(identified.out.find("rendered     256 values, read as 0-255 (8-bit)\n"), std::string::npos);
  EXPECT_NE(identified.out.find("This probe carries 33 points, past the 16 Adobe writes."), std::string::npos);
  EXPECT_EQ(runTool({"identify", "Nothing", values.string()}).err,
            "error: could not find a preset named \"Nothing\" in the current folder or Lightroom's presets folder\n");
  EXPECT_EQ(runTool({"probe"}).err, "error: which folder should the probe materials go in?\n");
}

TEST(ProbeCommands, FilesThatCouldNotBeWrittenAreNotReportedAsWritten) {
  const auto blocked = testsupport::temporaryHome() / "blocked";
  // A regular file at this path keeps a folder of the same name from being created, so every write
  // into it fails.
  platform::writeFileAtomically(blocked, std::string_view("a file where the folder should be"));
  const auto probe = runTool({"probe", blocked.string()});
  EXPECT_EQ(probe.status, 1);
  EXPECT_EQ(probe.out.find("wrote "), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("could not write probe-ramp-256.tif: "), std::string::npos);
  EXPECT_EQ(probe.out.find("Read HOW-TO-RUN-THE-PROBE.txt next."), std::string::npos);
}

}  // namespace
}  // namespace tool
