/*
 * Drives the command line through its working cycle: record a condition, print a chart, measure
 * the sheet, verify the result. Most runs happen in process against one ledger file per test, and
 * the tests then check exit status, printed text, written files and database rows. Chart exports
 * are numbered from 1 in the order they are recorded, and measure and verify refer to them by that
 * number. Where a test opens the ledger itself between runs, it does so in an inner block, so that
 * its connection is closed before the next command starts. Faults are set up with SQL triggers,
 * edited rows, altered files and special files.
 */
#include "tests/tool/commands/CommandRun.hpp"

#include "main/PluginReport.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/ledger/CurveLedger.hpp"
#include "main/ledger/PrintConditionBuilder.hpp"
#include "main/presets/AdobeCameraRaw.hpp"
#include "main/presets/XMPPresetReader.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "shared/database/SorvaneDatabase.hpp"
#include "tests/support/FifoWatchdog.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>

namespace tool {
namespace {

using testing::runTool;
using Key = PluginReport::Key;

// GoogleTest builds a new fixture for each test, and the tests count on finding no ledger there:
// their first export is number 1 and their first curve is v1.
class LoopCommands : public ::testing::Test {
 protected:
  std::string ledger = (testsupport::temporaryHome() / "ledger.sqlite").string();

  // Appends the ledger option after the caller's words. An option left without its value at the
  // end would therefore swallow `--ledger`, so tests of such command lines call runTool directly.
  testing::CommandRun run(std::vector<std::string> words) {
    words.push_back("--ledger");
    words.push_back(ledger);
    return runTool(words);
  }
  // Returns the code of the condition, cut from the first output line: "condition " is 10
  // characters long and the code has 8. A failed run is noted without stopping the test, but
  // substr throws if the output is shorter than 10 characters.
  std::string recordCondition(std::vector<std::string> options) {
    options.insert(options.begin(), "condition");
    const auto result = run(options);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out.substr(10, 8);
  }
  // An Argyll file of every patch printed with lightness (grey)^power.
  std::string measurement(const StepWedgeChart& chart, double power, const std::string& name) {
    std::string text =
        "CTI3\n\nDESCRIPTOR \"test\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
        "END_DATA_FORMAT\n\nNUMBER_OF_SETS " +
        std::to_string(chart.patches.size()) + "\nBEGIN_DATA\n";
    for (const auto& patch : chart.patches) {
      // Lightness runs from 3 for dv8 0 to 98 for dv8 255. With power 1.6, dv8 128 gives 3 + 95 *
      // 0.332, about 34.5. A higher power darkens the middle tones and leaves both ends where they
      // are.
      const double lightness = 3 + 95 * std::pow(patch.dv8 / 255.0, power);
      // Sample numbers in the file start at 1, while patch ids start at 0.
      text += platform::formatC("%d %.4f 0 0\n", static_cast<int>(patch.id + 1), lightness);
    }
    text += "END_DATA\n";
    const auto path = testsupport::temporaryHome() / name;
    platform::writeFileAtomically(path, text);
    return path.string();
  }
};

// The code comes from the settings and not from the name, so repeating the command finds the same
// record. With no options at all it is 1GPXKFPG, a value other tests here rely on too.
TEST_F(LoopCommands, ConditionRecordsOnceAndShowsTheRecordedSettings) {
  const auto first = run({"condition"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto date = CommandLine::today();
  EXPECT_EQ(first.out,
            "condition 1GPXKFPG\n\n"
            "  name           Unnamed condition\n"
            "    Process version      11.0\n\n"
            "  All 1 settings in this condition were read by the software.\n"
            "  (* marks a setting entered by hand)\n\n"
            "  Not recorded yet, and each one changes the process:\n"
            "    process — the alt-process being printed decides the tolerances the loop is judged against\n"
            "    printer — a correction linearizes one printer; another printer is another condition\n"
            "    filmStock — film carries its own density range, and a new batch is a new condition\n"
            "    driverPreset — the driver settings are the largest single variable in the printing path\n\n"
            "  A chart can still be printed under this condition. It just means the code\n"
            "  cannot tell you when one of those changed.\n\n"
            "  chart footer:\n"
            "    condition 1GPXKFPG  -  curve v1  -  " + date + "  -  Unnamed condition\n");
  // The new name is not taken over: the recorded one is shown, together with a notice that the
  // names differ.
  const auto renamed = run({"condition", "--name", "Other"});
  EXPECT_NE(renamed.out.find("  name           Unnamed condition\n"), std::string::npos);
  EXPECT_NE(renamed.out.find("already on record under a different name"), std::string::npos);
  // Without --name there is nothing to contradict the record, so the notice must stay away.
  const auto sameName = run({"condition"});
  EXPECT_EQ(sameName.out.find("already on record"), std::string::npos);
  // Calls runTool directly so that --printer really is the last word. Through run() it would take
  // the appended `--ledger` as its value.
  EXPECT_EQ(runTool({"condition", "--ledger", ledger, "--printer"}).err, "error: --printer needs a value\n");
  // An option takes the next word as its value even if that word looks like an option, so the
  // printer is recorded as "--ink".
  const auto taken = run({"condition", "--printer", "--ink", "K7"});
  EXPECT_NE(taken.out.find("  * Printer              --ink\n"), std::string::npos) << taken.out;
}

TEST_F(LoopCommands, HistoryListsAndShowsConditionsByTypedCode) {
  EXPECT_EQ(run({"history"}).out, "nothing on record yet. Start with: sorvane-lr condition --name \"…\"\n");
  recordCondition({"--name", "A name that is much longer than thirty-two characters"});
  const auto list = run({"history"});
  // The table cuts the name, so that a long one does not push the curve column aside.
  EXPECT_EQ(list.out, "1 condition on record:\n\n  1GPXKFPG  A name that is much longer than  curve v1\n");
  // Typed codes are normalised before the lookup: lower case is raised, the hyphen is dropped and
  // the letter i is read as the digit 1, which makes this 1GPXKFPG.
  const auto shown = run({"history", "igpx-kfpg"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.rfind("condition 1GPXKFPG — A name", 0), 0u);
  EXPECT_NE(shown.out.find("  v1  2 control points  started from no correction\n"), std::string::npos);
  // A wrong length is reported with the word as typed. A code of the right length is reported in
  // its normalised form, so werc8gmr comes back in capitals.
  const struct {
    const char* word;
    const char* error;
  } failures[] = {
      {"1GPXKFP", "error: \"1GPXKFP\" is not 8 characters, so it is not a condition code\n"},
      {"1GPXKFPGA", "error: \"1GPXKFPGA\" is not 8 characters, so it is not a condition code\n"},
      {"werc8gmr", "error: no condition with code WERC8GMR is on record on this machine\n"},
  };
  for (const auto& f : failures) {
    const auto failed = run({"history", f.word});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, f.error);
  }
}

TEST_F(LoopCommands, PreflightReportsTheLedgerAndThePresetsFolder) {
  // No --ledger is given, so this run uses the default location and creates the ledger there, as
  // the check on ledgerPath below shows.
  const auto fresh = runTool({"preflight", "--plugin"});
  EXPECT_EQ(fresh.status, 0);
  const auto report = PluginReport::decode(fresh.out);
  EXPECT_EQ(report.at(Key::report).rfind("Helper 0.1 is working. 0 conditions on record. Lightroom's preset folder "
                                         "was NOT found at ",
                                         0),
            0u);
  EXPECT_TRUE(std::filesystem::exists(report.at(Key::ledgerPath)));
  EXPECT_EQ(std::filesystem::path(report.at(Key::ledgerPath)).parent_path().filename(), "Velinor");
  std::vector<std::string> keys;
  // The keys are taken from the raw lines because their order matters here, which the decoded
  // report would not show. The last, empty entry comes from the newline that ends the output.
  for (const auto& line : platform::splitLines(fresh.out)) keys.push_back(line.substr(0, line.find('=')));
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "report", "helperVersion", "helperPath", "ledgerPath",
                                             "presetFolderExists", "presetFolderPath", ""}));

  const auto notADatabase = testsupport::temporaryHome() / "text.sqlite";
  platform::writeFileAtomically(notADatabase, std::string_view("this is no database, only some text\n"));
  for (bool plugin : {false, true}) {
    std::vector<std::string> words = {"preflight", "--ledger", notADatabase.string()};
    if (plugin) words.push_back("--plugin");
    const auto broken = runTool(words);
    // With --plugin, a preflight that finds a broken ledger still exits with 0 and tells the fault
    // in its output. Without it the same finding gives status 1.
    EXPECT_EQ(broken.status, plugin ? 0 : 1);
    EXPECT_NE(broken.out.find("The curve ledger at " + notADatabase.string() + " could not be opened: "),
              std::string::npos);
  }
  // Unlike preflight, measure fails with status 1 even with --plugin when the ledger cannot be
  // opened. The message goes to the error stream and the output stays empty.
  const auto measure = runTool({"measure", "1", "x.ti3", "--plugin", "--ledger", notADatabase.string()});
  EXPECT_EQ(measure.status, 1);
  EXPECT_EQ(measure.err.rfind("error: could not open the ledger at " + notADatabase.string() + ": ", 0), 0u);
  EXPECT_TRUE(measure.out.empty());
}

// A ledger that cannot be opened is told as what happened and what to do;
// the database's own text comes last, in brackets.
TEST_F(LoopCommands, LedgersThatCannotBeOpenedAreToldInTheUsersTerms) {
  // Creates a real ledger, whose bytes are then damaged for the first case.
  recordCondition({"--name", "Kept"});
  const auto home = testsupport::temporaryHome();
  auto damaged = platform::readFile(ledger);
  // A SQLite file starts with a 100-byte header. Leaving it intact keeps the file recognisable as
  // a database, while the rest of the first 4096 bytes is ruined. That is what separates "damaged"
  // from "not a database".
  std::fill(damaged.begin() + 100, damaged.begin() + 4096, std::uint8_t{0xAB});
  platform::writeFileAtomically(home / "damaged.sqlite", damaged);
  platform::writeFileAtomically(home / "text.sqlite", std::string_view("this is no database, only some text\n"));
  {
    // A valid database that already has a table of the ledger's name but with other columns, so
    // the first schema step runs into it. The block closes the connection before the commands open
    // the file.
    shared::SorvaneDatabase foreign{home / "foreign.sqlite"};
    foreign.execute("CREATE TABLE lightroom_conditions (x)");
  }
  // Each reason ends at "(SQLite: ", because the text after it is the library's own and is not
  // compared.
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"damaged.sqlite", "the file is damaged. Move it aside and restore a copy from a backup, or give another file "
                         "with --ledger. (SQLite: "},
      {"text.sqlite", "the file is not a sorvane-lr ledger (it is not a database). Move it aside, or give another "
                      "file with --ledger. (SQLite: "},
      {"foreign.sqlite", "it could not be brought up to date (step to schema v1): it holds tables or columns this "
                         "version of sorvane-lr did not make, so it may belong to another program or be damaged. "
                         "Move it aside, or give another file with --ledger. (SQLite: "},
      {"no/such/folder/ledger.sqlite", "the file cannot be opened or created. Check that its folder exists and that "
                                       "you may write there. (SQLite: "},
  };
  for (const auto& c : cases) {
    const auto path = (home / c.file).string();
    // The measurement file x.ti3 does not exist. Getting the ledger error all the same shows that
    // the ledger is opened before the measurement is read.
    for (const auto& words : std::vector<std::vector<std::string>>{{"history"}, {"measure", "1", "x.ti3"}}) {
      auto all = words;
      all.insert(all.end(), {"--ledger", path});
      const auto result = runTool(all);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err.rfind("error: could not open the ledger at " + path + ": " + c.reason, 0), 0u)
          << result.err;
    }
    // The same reason reaches the plug-in through the error key, with exit status 0.
    const auto preflight = runTool({"preflight", "--plugin", "--ledger", path});
    EXPECT_EQ(preflight.status, 0);
    const auto report = PluginReport::decode(preflight.out);
    EXPECT_EQ(report.at(Key::status), "error");
    EXPECT_EQ(report.at(Key::error).rfind("The curve ledger at " + path + " could not be opened: " + c.reason, 0), 0u)
        << report.at(Key::error);
  }
}

// A measurement "file" that is a FIFO or a device is refused at once: the
// command neither waits for a writer nor reads without end.
TEST_F(LoopCommands, MeasureRefusesFilesThatAreNotFiles) {
  // A recorded condition and a chart export are needed first. Without export 1, measure could fail
  // for that reason and never get to the file.
  const auto code = recordCondition({"--name", "Cyan", "--process", "cyanotype", "--negative"});
  ASSERT_EQ(run({"chart", code, "--out", (testsupport::temporaryHome() / "charts").string()}).status, 0);
  const auto fifo = testsupport::temporaryHome() / "FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = testsupport::temporaryHome() / "zero.ti3";
  // The link has the name of an ordinary measurement file, so the extension cannot give it away.
  // Reading /dev/zero never reaches an end.
  std::filesystem::create_symlink("/dev/zero", device);
  testsupport::FifoWatchdog watchdog(fifo);
  const auto fromFIFO = run({"measure", "1", fifo.string()});
  // Opening a FIFO for reading normally blocks until a writer appears, so the exit status alone
  // would not show that the command had waited.
  EXPECT_FALSE(watchdog.unblocked()) << "measure waited on a FIFO";
  EXPECT_EQ(fromFIFO.status, 1);
  EXPECT_EQ(fromFIFO.err.rfind("error: ", 0), 0u) << fromFIFO.err;
  const auto fromDevice = run({"measure", "1", device.string()});
  EXPECT_EQ(fromDevice.status, 1);
  EXPECT_EQ(fromDevice.err.rfind("error: ", 0), 0u) << fromDevice.err;
  CurveLedger opened{std::filesystem::path(ledger)};
  // Neither refused file may leave a measurement row behind.
  EXPECT_EQ(opened.database().scalarInteger("SELECT COUNT(*) FROM lightroom_measurements"), 0);
}

TEST_F(LoopCommands, ChartMeasureAndVerifyCloseTheLoop) {
  const auto code = recordCondition({"--name", "Cyan", "--process", "cyanotype", "--negative"});
  const auto folder = testsupport::temporaryHome() / "charts";
  // The resolution is cut to a whole number, not rounded: 199.9 is reported as 199 ppi.
  const auto chart = run({"chart", code, "--out", folder.string(), "--dpi", "199.9"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  EXPECT_NE(chart.out.find(" at 199 ppi, "), std::string::npos);
  EXPECT_NE(chart.out.find("  chart export   1\n"), std::string::npos);
  const auto preset = XMPPresetReader::read(folder / ("Chart-" + code + "-v1-develop.xmp"));
  // The condition is recorded with --negative and curve v1 holds no correction, so the point curve
  // of the develop preset is the plain inversion.
  EXPECT_EQ(preset.masterPointCurve(), PointCurve::inversion());
  EXPECT_TRUE(std::filesystem::exists(folder / ("Chart-" + code + "-v1-HOW-TO-PRINT.txt")));

  // The calibration preset arranges its patches the same way each time, so a chart built here
  // matches the one the command has just exported, patch for patch.
  const auto file = measurement(StepWedgeChart::calibration("Cyan"), 1.6, "sheet.ti3");
  const auto measured = run({"measure", "1", file, "--plugin", "--points", "8"});
  ASSERT_EQ(measured.status, 0) << measured.err;
  const auto report = PluginReport::decode(measured.out);
  EXPECT_EQ(report.at(Key::curveVersion), "2");
  EXPECT_EQ(report.at(Key::presetName), "Cyan v2");
  // --points is an upper limit, so fewer control points are accepted. The fallback 99 makes an
  // unreadable number fail the comparison.
  EXPECT_LE(platform::parseInteger(report.at(Key::controlPoints)).value_or(99), 8);
  // Without --out the preset is written next to the measurement file.
  EXPECT_EQ(std::filesystem::path(report.at(Key::presetPath)).parent_path(), std::filesystem::path(file).parent_path());
  EXPECT_EQ(measured.out.rfind("condition " + code + " — Cyan\nchart export 1, printed with curve v1\n", 0), 0u);
  // Measuring the same sheet again is allowed and adds another version: the first run made v2,
  // this one makes v3.
  EXPECT_EQ(PluginReport::decode(run({"measure", "1", file, "--plugin"}).out).at(Key::curveVersion), "3");

  EXPECT_EQ(run({"measure", "1", file, "--aim", "gamma"}).err,
            "error: aim must be \"lightness\" or \"density\", not \"gamma\"\n");
  EXPECT_EQ(run({"measure", "x1", file}).err, "error: x1 is not a chart export number\n");
  EXPECT_EQ(run({"measure", "9", file}).err, "error: chart export 9 is not on record\n");
  // The export number is expected right after the command word, so an option in that place is read
  // as the number and refused.
  EXPECT_EQ(runTool({"measure", "--ledger", ledger, "1", file}).err, "error: --ledger is not a chart export number\n");
  // A missing output folder is an error here; measure does not create it.
  const auto missingFolder = run({"measure", "1", file, "--out", (folder / "nowhere").string()});
  EXPECT_EQ(missingFolder.status, 1);
  EXPECT_EQ(missingFolder.err.rfind("error: could not write the preset: ", 0), 0u);
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // None of the failed runs above may add a curve version, including the one that got as far as
    // writing the preset. The highest is still 3.
    EXPECT_EQ(opened.database().scalarInteger("SELECT MAX(version) FROM lightroom_curve_states"), 3);
  }

  const auto wedgeFolder = testsupport::temporaryHome() / "wedge";
  // This is the second export in the ledger, so the verify runs below name number 2.
  const auto wedge = run({"chart", code, "--verify", "--out", wedgeFolder.string()});
  ASSERT_EQ(wedge.status, 0) << wedge.err;
  // Power 3.0 puts the middle far too dark: dv8 128 comes out near lightness 15, so the print
  // cannot pass.
  const auto flat = measurement(StepWedgeChart::verification("Cyan"), 3.0, "wedge.ti3");
  const auto verdict = run({"verify", "2", flat});
  // A failed verdict gives status 1 in plain use. With --plugin the status is 0 and the verdict is
  // carried by the outcome key, so a caller must read the report and not the exit status.
  EXPECT_EQ(verdict.status, 1);
  EXPECT_NE(verdict.out.find("judged as Cyanotype\n"), std::string::npos) << verdict.out;
  const auto plugin = run({"verify", "2", flat, "--plugin"});
  EXPECT_EQ(plugin.status, 0);
  EXPECT_NE(PluginReport::decode(plugin.out).at(Key::outcome), "pass");
  const auto absent = run({"verify", "7", flat, "--plugin"});
  EXPECT_EQ(absent.status, 0);
  // For an unknown export, too, the plug-in gets status 0 and reads the error from the output.
  EXPECT_EQ(absent.out, "status=error\nerror=chart export 7 is not on record\n");
  CurveLedger opened{std::filesystem::path(ledger)};
  // The plain run and the plug-in run each store one measurement, while the unknown export stores
  // none. A verification solves no new curve, so solved_state_id stays NULL.
  EXPECT_EQ(opened.database().scalarInteger(
                "SELECT COUNT(*) FROM lightroom_measurements WHERE note LIKE 'verification — %' AND solved_state_id IS NULL"),
            2);
}

// A version whose drawing turns back at the lightest levels, between paper
// and the chart's first step (a drawing no reduction of the tool now gives, but
// a ledger of an earlier release holds): the steps alone look on aim. The
// print is judged at every level as drawn, so the user is not told the loop
// has converged, and the turn is told as the tool's own, also to the plug-in.
TEST_F(LoopCommands, MeasureJudgesThePrintAsDrawnAtEveryLevel) {
  const auto code = recordCondition({"--name", "Bronze"});
  std::vector<ControlPoint> bumped;
  // All 256 levels map to themselves except level 2, which is raised to 9. The curve therefore
  // climbs to 9 and drops back to 3 at level 3, which is where the message places the turn.
  for (std::int64_t k = 0; k < 256; ++k) bumped.push_back({k, k == 2 ? 9 : k});
  const PointCurve points(bumped);
  // Rendered with the interpolation the tool uses for Lightroom, so the simulated print follows
  // the drawn curve and not just its control points.
  const auto drawn = PointCurveInterpolation::render(PointCurveInterpolation::lightroom, points, 256);
  const auto chart = StepWedgeChart::calibration("Bronze");
  std::int64_t exportID = 0;
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // Stores the curve through the ledger directly, as the current state of the condition, and
    // ties a chart export to it. The chart's shape is passed along because measure needs it to
    // rebuild the chart.
    const auto state = opened.importCurve(drawn, points, code, std::nullopt, std::nullopt);
    exportID = opened.recordChartExport(state.id, "chart", "footer", &chart).id;
  }
  // Printed through the drawing by a process whose lightness falls in step with its ink.
  std::string text =
      "CTI3\n\nDESCRIPTOR \"bronze\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
      "END_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(chart.patches.size()) + "\nBEGIN_DATA\n";
  // Lightness falls in a straight line with the drawn value, from 95 at 0 to 5 at 1. The first
  // step after paper is 2 percent, about level 5, so no patch samples the bump at level 2.
  for (const auto& patch : chart.patches)
    text += platform::formatC("%d %.4f 0 0\n", static_cast<int>(patch.id + 1), 95 - 90 * drawn.value(patch.percent / 100));
  text += "END_DATA\n";
  const auto file = testsupport::temporaryHome() / "bronze.ti3";
  platform::writeFileAtomically(file, text);

  const auto prose = run({"measure", std::to_string(exportID), file.string()});
  ASSERT_EQ(prose.status, 0) << prose.err;
  // The bump is 9 - 2 = 7 levels high, and 7 / 255 is 2.7 percent.
  EXPECT_NE(prose.out.find("The corrected print was still off aim by up to 2.7% of the tonal range. The worst of it "
                           "lies between the chart's steps, near input 2 of 255,"),
            std::string::npos)
      << prose.out;
  EXPECT_EQ(prose.out.find("You are converged"), std::string::npos) << prose.out;
  EXPECT_NE(prose.out.find("Print a fresh chart to check the result:\n"), std::string::npos);
  // Held once because the plain output and the plug-in report must carry the same sentence. They
  // differ only in the two spaces of indentation before it.
  const std::string turn =
      "The curve this chart was printed through runs backwards near input 3 of 255 as Lightroom draws it, so two "
      "different tones printed as one there. That came from the tool's earlier curve, not from the sheet; the new "
      "curve does not run backwards.";
  EXPECT_NE(prose.out.find("\n  " + turn), std::string::npos) << prose.out;
  // The fault must not be blamed on the measured sheet.
  EXPECT_EQ(prose.out.find("misread patch"), std::string::npos) << prose.out;

  const auto plugin = run({"measure", std::to_string(exportID), file.string(), "--plugin"});
  ASSERT_EQ(plugin.status, 0) << plugin.err;
  const auto report = PluginReport::decode(plugin.out).at(Key::report);
  EXPECT_NE(report.find("\n" + turn), std::string::npos) << report;
  EXPECT_NE(report.find("off aim by up to 2.7%"), std::string::npos) << report;
  CurveLedger opened{std::filesystem::path(ledger)};
  const auto latest = opened.latestCurveState(code);
  ASSERT_TRUE(latest);
  // The new version has to rise both as stored and as drawn for printing, since the drawing can
  // turn back between points that do not.
  EXPECT_TRUE(latest->curve.isNonDecreasing());
  EXPECT_EQ(latest->printedCurve().fallsMostAt(), std::nullopt);
}

// Two conditions of one name (changed settings under the same name) measured
// by two runs of the program into one folder, and installed into the user's
// presets folder: neither preset takes the other's file or name.
TEST_F(LoopCommands, SameNamedConditionsNeverShareAPreset) {
  // Starts the built executable as a separate process for each step, so nothing held in memory can
  // keep the two conditions apart. The status check is an EXPECT because GoogleTest's fatal
  // assertions cannot be used in a function that returns a value.
  auto tool = [&](std::vector<std::string> words) {
    words.push_back("--ledger");
    words.push_back(ledger);
    const auto result = platform::runProcess({SORVANE_LR_PATH, words, {}, false, std::chrono::seconds(60)});
    EXPECT_EQ(result.exitStatus, 0) << words[0] << ": " << result.standardError;
    return result.standardOutput;
  };
  const auto first = tool({"condition", "--name", "Same", "--process", "cyanotype"}).substr(10, 8);
  // Only the process differs. That is enough to give a second code under the same name.
  const auto second = tool({"condition", "--name", "Same", "--process", "salt"}).substr(10, 8);
  ASSERT_NE(first, second);
  // These become exports 1 and 2, in this order, and the sheets below are keyed by those numbers.
  tool({"chart", first, "--out", (testsupport::temporaryHome() / "a").string()});
  tool({"chart", second, "--out", (testsupport::temporaryHome() / "b").string()});
  // Each condition's own sheet: one file is never both conditions' measurement.
  const std::map<std::string, std::string> sheets = {
      {"1", measurement(StepWedgeChart::calibration("Same"), 1.6, "same.ti3")},
      {"2", measurement(StepWedgeChart::calibration("Same"), 1.7, "same-b.ti3")}};
  const auto installed = AdobeCameraRaw::userPresetsFolder();
  std::filesystem::create_directories(installed);
  const auto out = testsupport::temporaryHome() / "out";
  std::filesystem::create_directories(out);
  // The second round measures the same exports again, so each condition gets v2 with --out and v3
  // with --install.
  for (const auto& target : std::vector<std::vector<std::string>>{{"--out", out.string()}, {"--install"}}) {
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const std::string exportNumber : {"1", "2"}) {
      std::vector<std::string> words = {"measure", exportNumber, sheets.at(exportNumber), "--plugin"};
      words.insert(words.end(), target.begin(), target.end());
      const auto report = PluginReport::decode(tool(words));
      paths.push_back(report.at(Key::presetPath));
      // The bytes are kept right after each run, so the comparison below can show whether the
      // second run changed the first one's preset.
      bytes.push_back(platform::readFile(paths.back()));
      // The name inside the preset has to agree with the one reported to the plug-in, not just the
      // file name.
      EXPECT_EQ(XMPPresetReader::read(paths.back()).name(), report.at(Key::presetName));
    }
    ASSERT_NE(paths[0], paths[1]) << target[0];
    EXPECT_EQ(platform::readFile(paths[0]), bytes[0]) << target[0] << ": the second run wrote over the first's preset";
    EXPECT_NE(XMPPresetReader::read(paths[0]).name(), XMPPresetReader::read(paths[1]).name());
    // Because the name is shared, the file name carries the condition's code, as in "Same (CODE)
    // v2.xmp".
    EXPECT_EQ(std::filesystem::path(paths[1]).filename().string(), "Same (" + second + ") v" +
              (target[0] == "--out" ? "2" : "3") + ".xmp");
  }
  // A name no other condition shares keeps its plain preset name.
  const auto alone = tool({"condition", "--name", "Alone", "--process", "gum"}).substr(10, 8);
  tool({"chart", alone, "--out", (testsupport::temporaryHome() / "c").string()});
  // Exports are numbered across all conditions, so this one is number 3.
  const auto report = PluginReport::decode(
      tool({"measure", "3", measurement(StepWedgeChart::calibration("Alone"), 1.5, "alone.ti3"), "--plugin"}));
  EXPECT_EQ(report.at(Key::presetName), "Alone v2");
}

// Files that are no files, too large, or in another encoding: every command
// that reads one says why it could not, with the limit of its kind of file.
TEST_F(LoopCommands, UnreadableInputsAreToldWithTheirReason) {
  const auto code = recordCondition({"--name", "Cyan", "--process", "cyanotype"});
  ASSERT_EQ(run({"chart", code, "--out", (testsupport::temporaryHome() / "charts").string()}).status, 0);
  const auto home = testsupport::temporaryHome();
  const auto fifo = home / "pipe.sdn";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = home / "zero.sdn";
  std::filesystem::create_symlink("/dev/zero", device);
  const auto sparse = home / "sparse.sdn";
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file to 100 * 2^20 bytes without writing any data, which is enough to pass
    // the 64 MB limit at little cost in disk space.
    ASSERT_EQ(::ftruncate(fd, off_t{100} << 20), 0);
    ::close(fd);
  }
  const auto latin1 = home / "latin1.sdn";
  // Byte E9 is é in Latin 1. In UTF-8 it would have to be followed by continuation bytes, and the
  // quote after it is not one.
  platform::writeFileAtomically(latin1, std::string_view("{\"processName\": \"caf\xe9\"}"));
  const auto wide = home / "wide.sdn";
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The six bytes are the byte order mark FF FE and two characters of two bytes each.
  platform::writeFileAtomically(wide, std::string_view("\xff\xfe{\0}\0", 6));
  const std::string noFile = "couldn’t be opened because it is not a regular file.";
  // Some entries give the whole error line and others just its deciding part, so the check below
  // looks for the text anywhere in the error output. The limit is the same for process and
  // measurement files, but the message has to name the right kind.
  const struct {
    std::vector<std::string> words;
    std::string expected;
  } cases[] = {
      {{"preset", fifo.string()}, "could not read " + fifo.string() + ": The file “pipe.sdn” " + noFile},
      {{"import", device.string()}, "could not read " + device.string() + ": The file “zero.sdn” " + noFile},
      {{"preset", sparse.string()}, "could not read " + sparse.string() + ": The file “sparse.sdn” couldn’t be opened "
                                    "because it is larger than 64 MB, the most a process file may be."},
      {{"import", sparse.string()}, "larger than 64 MB, the most a process file may be."},
      {{"preset", latin1.string()},
       "error: latin1.sdn is not a process file this version understands (it is not UTF-8 text; a process file is "
       "UTF-8)\n"},
      {{"import", wide.string()},
       "error: wide.sdn is not a SorvaneDN process file this version understands (it is UTF-16 text; a process file "
       "is UTF-8)\n"},
      {{"identify", "probe", fifo.string()}, "could not read " + fifo.string() + ": The file “pipe.sdn” " + noFile},
      {{"identify", "probe", device.string()}, noFile},
      {{"identify", "probe", sparse.string()}, "larger than 64 MB, the most a measurement file may be."},
      {{"measure", "1", sparse.string()}, "larger than 64 MB, the most a measurement file may be."},
      {{"verify", "1", sparse.string()}, "larger than 64 MB, the most a measurement file may be."},
  };
  for (const auto& c : cases) {
    // A new watchdog for each case, so that a wait is charged to the command that caused it.
    testsupport::FifoWatchdog watchdog(fifo);
    const auto result = run(c.words);
    EXPECT_EQ(result.status, 1) << c.words[0] << " " << c.words.back();
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << c.words[0] << " " << result.err;
    EXPECT_FALSE(watchdog.unblocked()) << c.words[0] << " waited on a FIFO";
  }
  // Numbers in ISO Latin 1 or UTF-16 are read as text: the count is what is wrong.
  const auto ramp = home / "ramp.txt";
  // The accented letter sits in a comment line, so three numbers are left to count.
  platform::writeFileAtomically(ramp, std::string_view("# r\xe9sultat\n10\n20\n30\n"));
  EXPECT_EQ(run({"identify", "probe", ramp.string()}).err,
            "error: found only 3 numbers in ramp.txt; expected one per input level\n");
  const auto wideRamp = home / "wide.txt";
  // The literal is split because a hex escape takes in all hex digits that follow: "\xfe1" would
  // be a single, too large character. The 14 bytes are the mark and two lines of three characters,
  // 10 and 20.
  platform::writeFileAtomically(wideRamp, std::string_view("\xff\xfe" "1\0" "0\0\n\0" "2\0" "0\0\n\0", 14));
  EXPECT_EQ(run({"identify", "probe", wideRamp.string()}).err,
            "error: found only 2 numbers in wide.txt; expected one per input level\n");
}

TEST_F(LoopCommands, AnExportWithoutItsShapeCannotBeMeasured) {
  const auto code = recordCondition({"--name", "Old"});
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    const auto state = opened.startLineage(code);
    // The null chart makes an export row that has no shape stored with it.
    opened.recordChartExport(state.id, "c", "f", nullptr);
  }
  // A complete, readable sheet, so the refusal can come only from the export.
  const auto file = measurement(StepWedgeChart::calibration("Old"), 1.0, "old.ti3");
  EXPECT_EQ(run({"measure", "1", file}).err,
            "error: this chart export predates the ledger keeping the chart's shape, so it cannot be rebuilt. Print a "
            "fresh chart with `sorvane-lr chart " + code + "`.\n");
  EXPECT_EQ(runTool({"chart"}).err, "error: which condition? Run `sorvane-lr history` to see what is on record.\n");
  // The code is raised to capitals before the lookup, and the message shows it that way.
  EXPECT_EQ(run({"chart", "zzzzzzzz"}).err, "error: no condition with code ZZZZZZZZ is on record\n");
}

TEST_F(LoopCommands, ConditionRefusesNamesThatNoPresetFileOrReportCanCarry) {
  // A name of spaces and tabs is reported as empty and not as holding a control character, so the
  // blank check wins. U+3000 counts as a space, and U+2028 counts as a line break. The name with
  // "status=error" on its second line would otherwise add a line of its own to the key=value
  // report.
  const struct {
    std::string name;
    std::string error;
  } refused[] = {
      {std::string(273, 'a'),
       "error: the name is 273 bytes long, and a condition name can have at most 228, because its presets are "
       "files named after it. Choose a shorter name.\n"},
      {std::string(229, 'a'),
       "error: the name is 229 bytes long, and a condition name can have at most 228, because its presets are "
       "files named after it. Choose a shorter name.\n"},
      {"", "error: the name is empty; give the condition a name with --name, for example --name \"Platinum on "
           "cotton\".\n"},
      {" \t ", "error: the name is empty; give the condition a name with --name, for example --name \"Platinum on "
              "cotton\".\n"},
      {"\u3000", "error: the name is empty; give the condition a name with --name, for example --name \"Platinum on "
                 "cotton\".\n"},
      {"Cyan\nstatus=error", "error: the name holds a line break or another control character; give it on one "
                             "line of plain text.\n"},
      {"Cyan\tv2", "error: the name holds a line break or another control character; give it on one line of plain "
                   "text.\n"},
      {"Cyan\u2028two", "error: the name holds a line break or another control character; give it on one line of "
                        "plain text.\n"},
  };
  for (const auto& [name, error] : refused) {
    const auto result = run({"condition", "--name", name});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, error) << name;
    // The output stays empty, so no refused name looks as if it had been recorded.
    EXPECT_EQ(result.out, "") << name;
  }
  // The longest name that fits gives a preset a file system takes, also when
  // a second condition of that name makes the preset carry its code.
  const std::string longest = std::string(226, 'a') + "\u00e9";
  recordCondition({"--name", longest});
  const auto code = recordCondition({"--name", longest, "--process", "salt"});
  CurveLedger opened{std::filesystem::path(ledger)};
  // Just the two long-named conditions are on record; the refused names left no rows.
  EXPECT_EQ(opened.database().scalarInteger("SELECT COUNT(*) FROM lightroom_conditions"), 2);
  const auto folder = testsupport::temporaryHome() / "long";
  ASSERT_EQ(run({"chart", code, "--out", folder.string()}).status, 0);
  const auto file = measurement(StepWedgeChart::calibration(longest), 1.6, "long.ti3");
  const auto measured = run({"measure", "1", file, "--plugin"});
  ASSERT_EQ(measured.status, 0) << measured.err;
  const auto written = PluginReport::decode(measured.out).at(Key::presetPath);
  EXPECT_EQ(std::filesystem::path(written).filename().string(), longest + " (" + code + ") v2.xmp");
  EXPECT_TRUE(std::filesystem::exists(written));
}

TEST_F(LoopCommands, ChartThatCannotBeRecordedLeavesTheEarlierFiles) {
  const auto code = recordCondition({"--name", "Pt"});
  const auto folder = testsupport::temporaryHome() / "charts";
  const std::string base = "Chart-" + code + "-v1";
  const std::vector<std::string> names = {base + ".tif", base + "-reference.json", base + "-develop.xmp",
                                          base + "-HOW-TO-PRINT.txt"};
  // Joins each file's name and content into one string, so a single comparison notices added,
  // missing, renamed and changed files.
  auto contents = [&] {
    std::vector<std::string> files;
    for (const auto& entry : platform::listDirectory(folder))
      files.push_back(entry.filename().string() + "=" + platform::readFileText(entry));
    return files;
  };
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // The trigger makes the insert of an export row fail while everything else in the ledger goes
    // on working. Triggers are stored in the database, so it also acts on the connection the
    // command opens.
    opened.database().execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON lightroom_chart_exports BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  // Nothing recorded: nothing written, not even a partial file.
  const auto first = run({"chart", code, "--out", folder.string()});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.err.rfind("error: could not record the chart export: ", 0), 0u) << first.err;
  // Looks at the folder itself, so a temporary file left behind would be noticed too.
  EXPECT_TRUE(contents().empty());
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    opened.database().execute("DROP TRIGGER refuse");
  }
  ASSERT_EQ(run({"chart", code, "--out", folder.string()}).status, 0);
  const auto earlier = contents();
  // Makes sure that the comparison at the end is not between two empty lists.
  ASSERT_EQ(earlier.size(), 4u);
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    opened.database().execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON lightroom_chart_exports BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }
  // Another resolution would change every byte of the TIFF: the files of
  // export 1 stay as they were.
  const auto again = run({"chart", code, "--out", folder.string(), "--dpi", "360", "--cell-pixels", "30"});
  EXPECT_EQ(again.status, 1);
  // Both names and bytes must match, so neither a rewritten file nor a leftover one gets by.
  EXPECT_EQ(contents(), earlier);
}

TEST_F(LoopCommands, ANewerLedgerIsReadButNeverWritten) {
  const auto code = recordCondition({"--name", "Gum"});
  const auto folder = testsupport::temporaryHome() / "charts";
  ASSERT_EQ(run({"chart", code, "--out", folder.string()}).status, 0);
  const auto file = measurement(StepWedgeChart::calibration("Gum"), 1.6, "gum.ti3");
  // Packs four row counts into one number that can be compared in one go. One condition, one curve
  // state, one export and no measurement give 1010100. The digits stay apart as long as the last
  // three counts are below 100.
  auto rows = [&] {
    CurveLedger opened{std::filesystem::path(ledger)};
    return opened.database().scalarInteger(
        "SELECT (SELECT COUNT(*) FROM lightroom_conditions) * 1000000 + (SELECT COUNT(*) FROM "
        "lightroom_curve_states) * 10000 + (SELECT COUNT(*) FROM lightroom_chart_exports) * 100 + (SELECT COUNT(*) "
        "FROM lightroom_measurements)");
  };
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // user_version is where SQLite lets a program keep its schema number. Version 7 is above the 4
    // that this program knows.
    opened.database().execute("PRAGMA user_version = 7");
  }
  // Taken after the version is raised, which also shows that such a ledger can still be opened and
  // queried.
  const auto before = rows();
  const std::string refusal = "error: the ledger at " + ledger +
                              " was written by a newer version of sorvane-lr (schema v7; this one knows up to v4). "
                              "It can still be read, but this version changes nothing in it: update sorvane-lr to "
                              "record into it.\n";
  // Each command is one that would otherwise succeed or at least reach its write: the export
  // exists and the sheet is readable. The refusal is thus about the schema version alone.
  const std::vector<std::vector<std::string>> writers = {
      {"condition", "--name", "Other"},
      {"chart", code, "--out", (testsupport::temporaryHome() / "newer").string()},
      {"measure", "1", file, "--plugin"},
      {"verify", "1", file},
  };
  for (const auto& words : writers) {
    const auto result = run(words);
    EXPECT_EQ(result.status, 1) << words[0];
    EXPECT_EQ(result.err, refusal) << words[0];
  }
  EXPECT_EQ(rows(), before);
  // The refusal has to come before any files are written: the chart's folder is not created and no
  // preset appears beside the sheet.
  EXPECT_FALSE(std::filesystem::exists(testsupport::temporaryHome() / "newer"));
  EXPECT_FALSE(std::filesystem::exists(testsupport::temporaryHome() / "Gum v2.xmp"));
  const auto history = run({"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find(code + "  Gum"), std::string::npos) << history.out;
  EXPECT_EQ(run({"history", code}).status, 0);
  CurveLedger opened{std::filesystem::path(ledger)};
  // Opening the ledger must not set the version back to the one this program knows.
  EXPECT_EQ(opened.database().scalarInteger("PRAGMA user_version"), 7);
}

TEST_F(LoopCommands, LedgerFaultsAreToldInTheUsersTerms) {
  const auto first = recordCondition({"--name", "First"});
  const auto second = recordCondition({"--name", "Second", "--process", "salt"});
  const auto folder = testsupport::temporaryHome() / "charts";
  ASSERT_EQ(run({"chart", second, "--out", folder.string()}).status, 0);
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // A lone brace is not valid JSON, so just the first condition becomes unreadable. The second
    // stays whole and shows whether the listing goes on.
    opened.database().run("UPDATE lightroom_conditions SET fields_json = '{' WHERE code = ?", {first});
    // The only export belongs to the second condition, so the measure command below meets an
    // unreadable row and not a missing one.
    opened.database().execute("UPDATE lightroom_chart_exports SET created_at = 'yesterday'");
  }
  // One damaged record does not hide the others.
  const auto history = run({"history"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("  " + first + "  this record cannot be read (the field list is not JSON)\n"),
            std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find("  " + second + "  Second"), std::string::npos) << history.out;
  // Preflight, too, reports the damaged record and goes on.
  const auto preflight = PluginReport::decode(run({"preflight", "--plugin"}).out);
  // A damaged record does not turn the whole preflight into an error. It still counts among the 2
  // conditions and is named by its code.
  EXPECT_EQ(preflight.at(Key::status), "ok");
  EXPECT_NE(preflight.at(Key::report).find(" 2 conditions on record. 1 of them cannot be read (" + first +
                                           "); the ledger may be damaged. Run `sorvane-lr history` to see what can "
                                           "still be read. "),
            std::string::npos)
      << preflight.at(Key::report);

  // A damaged export is not "not on record".
  const auto file = measurement(StepWedgeChart::calibration("Second"), 1.6, "sheet.ti3");
  const auto measured = run({"measure", "1", file});
  EXPECT_EQ(measured.status, 1);
  EXPECT_EQ(measured.err.rfind("error: chart export 1 cannot be read from the ledger (row 1 in "
                               "lightroom_chart_exports cannot be read: ",
                               0),
            0u)
      << measured.err;
  EXPECT_NE(measured.err.find("); the ledger may be damaged. Run `sorvane-lr history` to see what can still be "
                              "read.\n"),
            std::string::npos);

  // Another run holding the ledger: said so, without SQLite's text.
  shared::SorvaneDatabase holder{std::filesystem::path(ledger)};
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything. It is held on a
  // second connection while the command tries to record.
  holder.execute("BEGIN IMMEDIATE");
  const auto locked = run({"condition", "--name", "Third", "--process", "gum"});
  // Released before the checks, as the lock has done its work once the command has returned.
  holder.execute("ROLLBACK");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "error: could not record the condition: the ledger is in use by another sorvane-lr run and "
                        "stayed locked, so this change was not made. Run the command again in a moment.\n");
}

TEST_F(LoopCommands, FailuresAfterTheFirstWriteAreNotReportedAsSuccess) {
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // Blocks the second of the two inserts the condition command makes: the condition itself could
    // be stored, but its first curve state cannot.
    opened.database().execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON lightroom_curve_states BEGIN SELECT RAISE(ABORT, 'full'); END");
  }
  // The condition and its first state are recorded together or not at all.
  const auto condition = run({"condition"});
  EXPECT_EQ(condition.status, 1);
  EXPECT_EQ(condition.err.rfind("error: could not record the condition: ", 0), 0u) << condition.err;
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    // The condition row was rolled back along with the failed state.
    EXPECT_EQ(opened.database().scalarInteger("SELECT COUNT(*) FROM lightroom_conditions"), 0);
    // Stores the default condition without a state, which the command itself no longer leaves
    // behind. Built without settings, it gets the same code as a plain `condition` run.
    opened.record(PrintConditionBuilder().build("Unnamed condition").condition);
  }
  // One recorded without a state (by an earlier version) is said to be there.
  const auto stateless = run({"condition"});
  // Here the condition was on record before the run, so the message must not say that it could not
  // be recorded.
  EXPECT_EQ(stateless.status, 1);
  EXPECT_EQ(stateless.err.rfind("error: condition 1GPXKFPG is recorded, but its first curve state could not be started: ", 0),
            0u) << stateless.err;
  {
    CurveLedger opened{std::filesystem::path(ledger)};
    opened.database().execute("DROP TRIGGER refuse");
  }
  // With the trigger gone, the same command supplies the missing first state and succeeds.
  ASSERT_EQ(run({"condition"}).status, 0);

  const auto folder = testsupport::temporaryHome() / "charts";
  // Puts a folder where the instructions file should go. It is not empty, so it cannot simply be
  // replaced by a rename.
  std::filesystem::create_directories(folder / "Chart-1GPXKFPG-v1-HOW-TO-PRINT.txt" / "in the way");
  const auto chart = run({"chart", "1GPXKFPG", "--out", folder.string()});
  // The instructions are an extra: the chart counts as made without them, and the output names the
  // file that could not be written.
  EXPECT_EQ(chart.status, 0) << chart.err;
  EXPECT_NE(chart.out.find("      (could not write Chart-1GPXKFPG-v1-HOW-TO-PRINT.txt: "), std::string::npos) << chart.out;
  // The line that ends in "before printing." must not appear when there is no instructions file.
  EXPECT_EQ(chart.out.find("before printing."), std::string::npos);
}

}  // namespace
}  // namespace tool
