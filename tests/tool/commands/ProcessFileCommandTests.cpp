/*
 * Runs the commands that turn a process file into presets: import, proof, preset and chart, along
 * with the two standing presets that need no process file. Each test builds its input in memory,
 * writes it to the temporary home, runs the tool and then reads back the presets or the report.
 * With --plugin the output is a set of keys and values that PluginReport decodes; without it, the
 * tests match plain text. Tests that use a ledger must record a condition before a preset can be
 * filed under it.
 */
#include "tests/tool/commands/CommandRun.hpp"

#include "main/PluginReport.hpp"
#include "main/presets/AdobeCameraRaw.hpp"
#include "main/presets/XMPPresetReader.hpp"
#include "platform/core/Files.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tool {
namespace {

using testing::runTool;
using Key = PluginReport::Key;

// Builds a process file with a 21-step ramp whose lightness falls from 96 to 12, and a correction
// of 100 x^0.8 percent over 256 entries. The original measurements are always present; the flag
// only decides whether the smoothed ones are, and that is what the proof test depends on.
shared::SDNProcessFile processFile(std::optional<std::string> name, std::string type, bool ramps) {
  shared::SDNProcessFile file;
  file.processName = std::move(name);
  file.correctionCurveType = std::move(type);
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < 21; ++i) ramp.emplace_back(96 - i * 4.2, 0.4 + i * 0.05, 2.5 + i * 0.1);
  file.originalMeasurements = ramp;
  if (ramps) file.smoothedMeasurements = ramp;
  std::vector<double> correction;
  for (int i = 0; i < 256; ++i) correction.push_back(100 * std::pow(i / 255.0, 0.8));
  file.correctionCurveArray = correction;
  file.avgWindowSize = 3;
  file.desampleFactor = 1;
  return file;
}

// Encodes the file into the temporary home and returns its path as the argument for a run. The
// file name matters, since commands fall back on it when the process file has no name of its own.
std::string write(const shared::SDNProcessFile& file, const std::string& name) {
  const auto path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, file.encode());
  return path.string();
}

TEST(ProcessFileCommands, WritesTheClosedLoopProcessFile) {
  // The closed-loop script hands this file to the tool; its name carries a NUL
  // and a control character that must not reach a file name.
  const char* target = std::getenv("CLOSED_LOOP_PROCESS_FILE");
  const auto file = processFile(std::string("Pd \x01warm\0 bath.txt", 17), "negative", true);
  // When the variable is set, the file goes to the path the script chose; otherwise it goes to the
  // temporary home. The round trip is checked either way.
  const auto path = target ? std::filesystem::path(target) : testsupport::temporaryHome() / "loop.sdn";
  platform::writeFileAtomically(path, file.encode());
  EXPECT_EQ(shared::SDNProcessFile::decode(platform::readFile(path)), file);
}

TEST(ProcessFileCommands, ImportWritesThreePresetsAndNamesTheNegativeAsSuch) {
  // The upper-case extension and the trailing space must both go, leaving "Warm bath" as the base
  // of the preset names.
  const auto sdn = write(processFile(std::string("Warm bath.TXT "), "negative", true), "warm.sdn");
  const auto folder = testsupport::temporaryHome() / "presets";
  const auto run = runTool({"import", sdn, "--out", folder.string(), "--plugin"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto report = PluginReport::decode(run.out);
  EXPECT_EQ(report.at(Key::presetName), "Warm bath — print");
  EXPECT_EQ(report.at(Key::proofPresetName), "Warm bath — soft proof");
  EXPECT_EQ(report.at(Key::uncorrectedPresetName), "Negative — uncorrected");
  EXPECT_EQ(report.at(Key::report),
            "Ready: \"Warm bath — print\", \"Warm bath — soft proof\", and \"Negative — uncorrected\".");
  EXPECT_EQ(XMPPresetReader::presetFiles(folder).size(), 3u);
  const auto print = XMPPresetReader::read(report.at(Key::presetPath));
  ASSERT_TRUE(print.masterPointCurve());
  // A negative reverses the tones, so the curve starts high and ends low.
  EXPECT_GT(print.masterPointCurve()->points.front().output, print.masterPointCurve()->points.back().output);
}

TEST(ProcessFileCommands, ImportInspectWritesNothingAndFailuresAreReportsUnderPlugin) {
  const auto sdn = write(processFile(std::nullopt, "positive", false), "plain.sdn");
  const auto folder = testsupport::temporaryHome() / "never";
  // Inspecting wins over both --install and --out, so neither destination may appear. The process
  // file has no name, so "plain" comes from the file name.
  const auto inspect = runTool({"import", sdn, "--inspect", "--install", "--out", folder.string()});
  EXPECT_EQ(inspect.status, 0);
  EXPECT_NE(inspect.out.find("would import \"plain\" from plain.sdn:\n\n  Prints as a corrected positive.\n"),
            std::string::npos);
  EXPECT_TRUE(inspect.out.ends_with("Nothing was written. Run again with --install (or --out) to write the presets.\n"));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(AdobeCameraRaw::userPresetsFolder()));

  // Under --plugin a file that cannot be read still exits with 0, and the failure travels in the
  // report as status=error.
  const auto missing = runTool({"import", "nowhere.sdn", "--plugin"});
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, "status=error\nerror=could not read nowhere.sdn: The file “nowhere.sdn” couldn’t be opened "
                         "because there is no such file.\n");
  // A malformed command line is different: it exits with 1 and writes to the error stream even
  // under --plugin.
  const auto usage = runTool({"import", sdn, "--plugin", "--name"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.err, "error: --name needs a value\n");
  // The first argument is taken as the file, so an option placed there is opened as a path.
  const auto late = runTool({"import", "--name", "x", sdn});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, "error: could not read --name: The file “--name” couldn’t be opened because there is no such "
                      "file.\n");
}

TEST(ProcessFileCommands, ProofNeedsARampAndNamesThePresetAfterTheFile) {
  const auto none = processFile(std::nullopt, "positive", false);
  auto targetOnly = none;
  targetOnly.targetCIELab = std::vector<shared::CIELab>{{95, 0, 0}, {50, 0, 0}, {10, 0, 0}};
  // This file still holds original measurements, but proof counts only the smoothed and target
  // ramps, so it refuses.
  const auto bare = runTool({"proof", write(none, "bare.sdn")});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "error: this process file carries no measurement or target ramps, so there is nothing to proof\n");
  const auto folder = testsupport::temporaryHome();
  const auto run = runTool({"proof", write(targetOnly, "print.sdn"), "--plugin"});
  ASSERT_EQ(run.status, 0);
  const auto report = PluginReport::decode(run.out);
  EXPECT_EQ(report.at(Key::presetName), "print — soft proof");
  EXPECT_NE(report.at(Key::report).find("\nThis file carries no measurements"), std::string::npos);
  EXPECT_TRUE(report.at(Key::report).ends_with("of the master positive."));
  // Without --out, the preset ends up in the folder that holds print.sdn.
  EXPECT_TRUE(std::filesystem::exists(folder / "print — soft proof.xmp"));
}

TEST(ProcessFileCommands, PresetReportsTheConversionAndRefusesPointsPastTheLimitBeforeRecording) {
  const auto sdn = write(processFile(std::string("Cyan"), "Negative", false), "cyan.sdn");
  const auto run = runTool({"preset", sdn, "--points", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  orientation    Negative\n"), std::string::npos);
  EXPECT_NE(run.out.find("  control points 4 of 4 allowed\n"), std::string::npos);
  EXPECT_EQ(run.out.find("DISPLAYS AS A"), std::string::npos);

  const auto ledger = (testsupport::temporaryHome() / "l.sqlite").string();
  // The new condition gets the code 1GPXKFPG, which the later runs rely on. They also type it as
  // 1gpx-kfpg, so lookup ignores case and the hyphen.
  ASSERT_EQ(runTool({"condition", "--name", "C", "--ledger", ledger}).status, 0);
  // A sine of 4 percent is added between entries 5 and 249, leaving both ends in place. That many
  // bends need more control points than a smooth curve does. Near the top it overshoots: entry 249
  // would reach about 101.5 and is held at 100.
  auto wiggly = processFile(std::string("Wiggly"), "positive", false);
  // Kept to 0 ... 100 percent, the only values a process file can hold.
  for (std::size_t i = 0; i < 256; ++i)
    (*wiggly.correctionCurveArray)[i] =
        std::clamp(100 * (i / 255.0) + 4 * std::sin(i / 3.0) * (i > 4 && i < 250), 0.0, 100.0);
  // Allowing 40 points lifts the tool's own budget out of the way, so the limit of 16 is what
  // stops this run.
  const auto refused = runTool({"preset", write(wiggly, "wiggly.sdn"), "--points", "40", "--condition", "1gpx-kfpg",
                                "--ledger", ledger});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("control points, more than the 16"), std::string::npos) << refused.err;
  // Nothing was recorded for a preset that could not be written.
  EXPECT_EQ(runTool({"history", "1GPXKFPG", "--ledger", ledger}).out.find("  v2"), std::string::npos);
  // The first successful recording becomes v2. Had the refused run been recorded, it would have
  // taken that number and this one would be v3.
  const auto recorded = runTool({"preset", sdn, "--condition", "1gpx-kfpg", "--ledger", ledger});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const auto parsed = XMPPresetReader::read(testsupport::temporaryHome() / "Cyan.xmp");
  EXPECT_EQ(parsed.textFields.at("crs:Description").rfind("Condition 1GPXKFPG \u00b7 curve v2. From cyan.sdn. ", 0), 0u);
  const auto missing = runTool({"preset", sdn, "--condition", "zzzzzzzz", "--ledger", ledger});
  EXPECT_EQ(missing.err,
            "error: no condition with code ZZZZZZZZ is on record. Record it first with: sorvane-lr condition --name "
            "\"\u2026\"\n");
}

// Sends one correction through three commands and expects the same curve from each. The order is
// fixed: the condition must exist before preset can record under it, and the chart is then made
// from the v2 curve that preset recorded.
TEST(ProcessFileCommands, APositiveCorrectionPrintsTheSameFromPresetImportAndAChart) {
  // The correction asks for more ink than nominal (100 x^0.8 on the ink
  // scale), so the tone curve a positive print needs darkens image values.
  const auto sdn = write(processFile(std::string("Inkjet"), "positive", false), "inkjet.sdn");
  const auto ledger = (testsupport::temporaryHome() / "l.sqlite").string();
  ASSERT_EQ(runTool({"condition", "--name", "C", "--ledger", ledger}).status, 0);
  const auto presets = testsupport::temporaryHome() / "presets";
  std::filesystem::create_directories(presets);
  ASSERT_EQ(runTool({"preset", sdn, "--out", presets.string(), "--condition", "1GPXKFPG", "--ledger", ledger}).status,
            0);
  const auto preset = XMPPresetReader::read(presets / "Inkjet.xmp").masterPointCurve();
  ASSERT_TRUE(preset);
  const auto import = runTool({"import", sdn, "--out", presets.string(), "--plugin"});
  ASSERT_EQ(import.status, 0) << import.out;
  const auto printed = XMPPresetReader::read(PluginReport::decode(import.out).at(Key::presetPath)).masterPointCurve();
  const auto charts = testsupport::temporaryHome() / "chart";
  ASSERT_EQ(runTool({"chart", "1GPXKFPG", "--out", charts.string(), "--ledger", ledger}).status, 0);
  const auto chart = XMPPresetReader::read(charts / "Chart-1GPXKFPG-v2-develop.xmp").masterPointCurve();

  // Exact equality, with no tolerance, because the three commands must agree point for point and
  // not just roughly.
  EXPECT_EQ(printed, preset);
  EXPECT_EQ(chart, preset);
  EXPECT_EQ(preset->points.front(), (ControlPoint{0, 0}));
  EXPECT_EQ(preset->points.back(), (ControlPoint{255, 255}));
  for (const auto& point : preset->points) {
    // The end points lie on the straight line, where output equals input, so the strict comparison
    // below would fail for them.
    if (point.input == 0 || point.input == 255) continue;
    // y = 255 - f(255 - x) with f(t) = 255 (t / 255)^0.8
    const double expected = 255 - 255 * std::pow((255 - point.input) / 255.0, 0.8);
    // For input 128, f(127) is about 146, so the expected output is about 109, darker than the
    // input. The margin of two levels allows for rounding to whole values.
    EXPECT_NEAR(point.output, expected, 2.0) << point.input;
    EXPECT_LT(point.output, point.input);
  }
}

TEST(ProcessFileCommands, StandingPresetsAnswerThePlugin) {
  const auto capture = runTool({"capture-preset", "--plugin", "--install"});
  EXPECT_EQ(capture.status, 0);
  const auto report = PluginReport::decode(capture.out);
  EXPECT_EQ(report.size(), 5u);
  EXPECT_EQ(report.at(Key::presetName), "SorvaneDN Target Capture");
  // Even with --install, the capture preset reported to the plugin leaves the user presets folder
  // uncreated.
  EXPECT_FALSE(std::filesystem::exists(AdobeCameraRaw::userPresetsFolder()));

  const auto folder = testsupport::temporaryHome() / "new" / "folder";
  // This command creates the missing folders itself, while capture-preset at the end of the test
  // fails when its folder does not exist.
  const auto negative = runTool({"negative-preset", "--out", folder.string(), "--plugin"});
  EXPECT_EQ(negative.status, 0);
  EXPECT_EQ(PluginReport::decode(negative.out).at(Key::presetPath), (folder / "Negative — uncorrected.xmp").string());
  // A second run into the same folder succeeds and still leaves one preset, so repeating it adds
  // no numbered copies.
  const auto again = runTool({"negative-preset", "--out", folder.string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(XMPPresetReader::presetFiles(folder).size(), 1u);
  EXPECT_EQ(runTool({"capture-preset", "--out", (folder / "missing").string()}).status, 1);
}

}  // namespace
}  // namespace tool
