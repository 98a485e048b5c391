// Measurement files the tool cannot read truly, given to the real program:
// a reading that is no finite number or no lightness a print can have, a row
// without its L*, a .ti3 cut short or shorter than its count, or holding XYZ
// only, a CGATS field list without tabs. Each is refused with its file and
// the rows or lines it holds, and the ledger stays byte for byte as it was.
#include "main/charts/StepWedgeChart.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace tool {
namespace {

namespace fs = std::filesystem;

class UnreadableReadings : public ::testing::Test {
 protected:
  fs::path home = testsupport::temporaryHome();
  std::string ledger = (home / "ledger.sqlite").string();

  platform::ProcessResult tool(std::vector<std::string> words) {
    words.push_back("--ledger");
    words.push_back(ledger);
    return platform::runProcess({SORVANE_LR_PATH, words, {}, false, std::chrono::seconds(60)});
  }
  std::string dump() {
    const auto result = platform::runProcess({"/usr/bin/sqlite3", {ledger, ".dump"}, {}, false, std::chrono::seconds(60)});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return result.standardOutput;
  }
  // Every patch's lightness as a sheet printed with (grey)^1.6 reads, one
  // line each; `lightness` replaces the L* of one patch (id from 1).
  static std::vector<std::string> rows(const StepWedgeChart& chart, const char* separator, int patch = 0,
                                       const std::string& lightness = "") {
    std::vector<std::string> lines;
    for (const auto& p : chart.patches) {
      const int id = static_cast<int>(p.id + 1);
      const std::string L =
          id == patch ? lightness : platform::formatC("%.4f", 3 + 95 * std::pow(p.dv8 / 255.0, 1.6));
      lines.push_back(std::to_string(id) + separator + L + separator + "0" + separator + "0");
    }
    return lines;
  }
  // The same with the device value sent before the reading, as Argyll
  // writes it; `lightness` "" leaves that patch's L* out.
  static std::vector<std::string> deviceRows(const StepWedgeChart& chart, int patch = 0,
                                             const std::string& lightness = "") {
    auto lines = rows(chart, " ", patch, lightness);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto device = platform::formatC("%.4f", 100.0 * static_cast<double>(chart.patches[i].dv8) / 255.0);
      const auto id = lines[i].find(' ');
      lines[i].insert(id, " " + device + " " + device + " " + device);
      if (static_cast<int>(i) + 1 == patch && lightness.empty()) lines[i].erase(lines[i].find("  "), 1);
    }
    return lines;
  }
  static std::string ti3(const std::vector<std::string>& data, std::size_t sets,
                         const std::string& fields = "SAMPLE_ID LAB_L LAB_A LAB_B") {
    std::string text = "CTI3\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n\n"
                       "NUMBER_OF_SETS " + std::to_string(sets) + "\nBEGIN_DATA\n";
    for (const auto& line : data) text += line + "\n";
    return text + "END_DATA\n";
  }
  static std::string cgats(const std::string& fields, const std::vector<std::string>& data,
                           std::optional<std::size_t> sets = std::nullopt, bool ended = true) {
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\n" + fields +
                       "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(sets.value_or(data.size())) +
                       "\nBEGIN_DATA\n";
    for (const auto& line : data) text += line + "\n";
    return ended ? text + "END_DATA\n" : text;
  }
  struct MeasuredRun {
    int exitStatus;
    std::string standardError;
    long peakKilobytes;
  };
  // The tool run as tool() runs it, with the peak of its resident memory.
  MeasuredRun measured(std::vector<std::string> words) {
    words.insert(words.begin(), SORVANE_LR_PATH);
    words.insert(words.end(), {"--ledger", ledger});
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int error[2];
    EXPECT_EQ(::pipe(error), 0);
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(null, 1);
      ::dup2(error[1], 2);
      ::close(error[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(null);
    ::close(error[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(error[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(error[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text, usage.ru_maxrss};
  }
  std::string write(const std::string& name, const std::string& text) {
    const auto path = home / name;
    platform::writeFileAtomically(path, text);
    return path.string();
  }
};

TEST_F(UnreadableReadings, AreRefusedWithTheirFileAndRowsAndRecordNothing) {
  const auto condition = tool({"condition", "--name", "Cyan", "--process", "cyanotype"});
  ASSERT_EQ(condition.exitStatus, 0) << condition.standardError;
  const auto code = condition.standardOutput.substr(10, 8);
  ASSERT_EQ(tool({"chart", code, "--out", (home / "chart").string()}).exitStatus, 0);
  ASSERT_EQ(tool({"chart", code, "--verify", "--out", (home / "wedge").string()}).exitStatus, 0);
  const auto chart = StepWedgeChart::calibration("Cyan");
  const auto wedge = StepWedgeChart::verification("Cyan");
  const std::size_t patches = chart.patches.size();
  // The data rows of ti3() start on line 10, those of cgats() on line 8.
  const auto line = [](std::size_t first, int patch) { return std::to_string(first + static_cast<std::size_t>(patch) - 1); };

  // A file cut after `percent` of its bytes, as a copy that stopped.
  const auto whole = ti3(rows(chart, " "), patches);
  const auto cut = [&](int percent) { return whole.substr(0, whole.size() * static_cast<std::size_t>(percent) / 100); };
  // The lines after BEGIN_DATA, a partial last one included, and how many
  // of them are whole readings (four fields).
  const auto held = [&](int percent) {
    const auto text = cut(percent);
    std::istringstream data(text.substr(text.find("BEGIN_DATA\n") + 11));
    std::size_t lines = 0, readings = 0;
    for (std::string row; std::getline(data, row); ++lines) {
      std::istringstream fields(row);
      std::size_t count = 0;
      for (std::string field; fields >> field;) ++count;
      if (count == 4) ++readings;
    }
    return std::pair(lines, readings);
  };

  struct Case {
    std::string command;
    std::string exportNumber;
    std::string name;
    std::string text;
    std::string error;
  };
  std::vector<Case> cases;
  for (const std::string value : {"nan", "inf", "-inf"})
    cases.push_back({"measure", "1", value + ".ti3", ti3(rows(chart, " ", 12, value), patches),
                     value + ".ti3, line " + line(10, 12) + " (patch 12): L* \"" + value + "\" is not a finite number"});
  cases.push_back({"measure", "1", "nan.cgats",
                   cgats("SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B", rows(chart, "\t", 3, "NaN")),
                   "nan.cgats, line " + line(8, 3) + " (patch 3): L* \"NaN\" is not a finite number"});
  cases.push_back({"verify", "2", "nan-wedge.ti3", ti3(rows(wedge, " ", 5, "nan"), wedge.patches.size()),
                   "nan-wedge.ti3, line " + line(10, 5) + " (patch 5): L* \"nan\" is not a finite number"});
  for (const int percent : {30, 60, 90, 99}) {
    const auto [lines, readings] = held(percent);
    cases.push_back({"measure", "1", "cut" + std::to_string(percent) + ".ti3", cut(percent),
                     "cut" + std::to_string(percent) + ".ti3 is cut short: NUMBER_OF_SETS gives " +
                         std::to_string(patches) + " readings, but it ends " + std::to_string(lines) +
                         " lines after BEGIN_DATA, with no END_DATA, " + std::to_string(readings) +
                         " of them readings"});
  }
  cases.push_back({"measure", "1", "short.ti3", ti3(rows(chart, " "), patches + 4),
                   "short.ti3 is short: NUMBER_OF_SETS gives " + std::to_string(patches + 4) +
                       " readings, but its data block holds only " + std::to_string(patches) +
                       " lines before END_DATA, " + std::to_string(patches) + " of them readings"});
  // A row without its L*, with the device values Argyll writes or without.
  cases.push_back({"measure", "1", "no-lightness.ti3",
                   ti3(deviceRows(chart, 41), patches, "SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B"),
                   "no-lightness.ti3, line " + line(10, 41) + " (patch 41): 6 columns, but its reading needs 7"});
  auto noLightness = rows(chart, "\t");
  noLightness[6] = "7\t0\t0";
  cases.push_back({"measure", "1", "no-lightness.cgats", cgats("SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B", noLightness),
                   "no-lightness.cgats, line " + line(8, 7) + " (patch 7): 3 columns, but its reading needs 4"});
  // Lightness no print can read: below black, or well above a brightened paper.
  for (const auto& [file, patch, value] : {std::tuple("below.ti3", 12, "-5"), std::tuple("above.ti3", 30, "105.5")})
    cases.push_back({"measure", "1", file, ti3(deviceRows(chart, patch, value), patches,
                                               "SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B"),
                     std::string(file) + ", line " + line(10, patch) + " (patch " + std::to_string(patch) +
                         "): L* " + value + " is outside 0 to 105, so it is no reading of a print"});
  cases.push_back({"measure", "1", "above.cgats", cgats("SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B", rows(chart, "\t", 3, "150")),
                   "above.cgats, line " + line(8, 3) + " (patch 3): L* 150 is outside 0 to 105, so it is no reading "
                   "of a print"});
  // Argyll's own default is XYZ.
  cases.push_back({"measure", "1", "xyz.ti3", ti3(rows(chart, " "), patches, "SAMPLE_ID XYZ_X XYZ_Y XYZ_Z"),
                   "xyz.ti3 holds XYZ readings, not L*a*b*: its fields are SAMPLE_ID XYZ_X XYZ_Y XYZ_Z, with no "
                   "LAB_L. Only L*a*b* readings are read; save them as L*a*b* and read that file"});
  cases.push_back({"measure", "1", "spaces.cgats", cgats("SAMPLE_ID LAB_L LAB_A LAB_B", rows(chart, "\t")),
                   "spaces.cgats has its field list after BEGIN_DATA_FORMAT separated by spaces, not tabs; only a "
                   "tab-separated data block is read"});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = write(c.name, c.text);
    const auto before = dump();
    std::vector<std::string> words{c.command, c.exportNumber, file};
    if (c.command == "measure") words.insert(words.end(), {"--out", home.string()});
    const auto result = tool(words);
    EXPECT_EQ(result.exitStatus, 1) << result.standardOutput;
    EXPECT_EQ(result.standardError, "error: the measurement file could not be read: " + c.error + "\n");
    EXPECT_EQ(dump(), before);
  }
  // No preset was written; the same sheet read whole is taken.
  const auto presets = [&] {
    return std::count_if(fs::directory_iterator(home), fs::directory_iterator(),
                         [](const fs::directory_entry& entry) { return entry.path().extension() == ".xmp"; });
  };
  EXPECT_EQ(presets(), 0);
  const auto taken = tool({"measure", "1", write("whole.ti3", whole), "--out", home.string()});
  EXPECT_EQ(taken.exitStatus, 0) << taken.standardError;
  EXPECT_EQ(presets(), 1);
  // A brightened paper reads a little above L* 100, and is read.
  std::vector<std::string> bright;
  for (const auto& p : chart.patches)
    bright.push_back(std::to_string(p.id + 1) + " " +
                     platform::formatC("%.4f", 104.5 - 95 * std::pow(1 - p.dv8 / 255.0, 1.6)) + " 0 0");
  const auto brightPaper = tool({"measure", "1", write("bright.ti3", ti3(bright, patches)), "--out", home.string()});
  EXPECT_EQ(brightPaper.exitStatus, 0) << brightPaper.standardError;
  EXPECT_EQ(presets(), 2);
}

// NUMBER_OF_SETS that disagrees with the rows, and sheets that the reading
// blames wrongly: each is refused saying what is wrong with the file, and
// the ledger stays as it was; a count that only device values contradict
// is read at those values. A count far past what the file holds costs what
// the file holds, not what it claims.
TEST_F(UnreadableReadings, CountsSheetsAndPatchNumbersAreBlamedTruly) {
  const auto condition = tool({"condition", "--name", "Cyan", "--process", "cyanotype"});
  ASSERT_EQ(condition.exitStatus, 0) << condition.standardError;
  const auto code = condition.standardOutput.substr(10, 8);
  ASSERT_EQ(tool({"chart", code, "--out", (home / "chart").string()}).exitStatus, 0);
  const auto chart = StepWedgeChart::calibration("Cyan");
  const std::size_t patches = chart.patches.size();
  const std::string lastLine = std::to_string(10 + patches - 1);
  const auto smaller = [&](const std::string& name) {
    return name + " gives NUMBER_OF_SETS " + std::to_string(patches - 19) + ", but its data block holds " +
           std::to_string(patches) + " rows before END_DATA: the header's count is smaller than the rows, so which "
           "of them are the sheet's readings cannot be told";
  };
  // The sheet as a negative process prints it: paper step dark, full ink light.
  std::vector<std::string> backwards;
  for (const auto& p : chart.patches)
    backwards.push_back(std::to_string(p.id + 1) + " " +
                        platform::formatC("%.4f", 98 - 95 * std::pow(p.dv8 / 255.0, 1.6)) + " 0 0");
  // Patches listed last to first, numbered; patch 12's row says 13.
  auto reversed = rows(chart, " ");
  std::reverse(reversed.begin(), reversed.end());
  const auto twelve = patches - 12;
  reversed[twelve].replace(0, 2, "13");
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases{
      {"smaller.cgats", cgats("SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B", rows(chart, "\t"), patches - 19),
       smaller("smaller.cgats")},
      {"smaller.ti3", ti3(rows(chart, " "), patches - 19), smaller("smaller.ti3")},
      {"backwards.ti3", ti3(backwards, patches),
       "the sheet runs backwards: its paper step reads L* 3.0 and its full-ink step L* 98.0, as a print made through "
       "a negative does, but condition " + code + " was recorded as a positive process. Nothing was recorded. For a "
       "negative process, record a condition of its own with `sorvane-lr condition --name <name> --negative` and a "
       "setting that tells it apart from this one, such as --film, and print and measure its chart."},
      {"repeated.ti3", ti3(reversed, patches),
       "The file numbers its patches, but patch 13 stands twice, on lines " + std::to_string(10 + twelve - 1) +
           " and " + std::to_string(10 + twelve) + ", so its readings could not be joined by number and were taken "
           "in the chart's patch order. Nothing was recorded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = dump();
    const auto result = tool({"measure", "1", write(c.name, c.text), "--out", home.string()});
    EXPECT_EQ(result.exitStatus, 1) << result.standardOutput;
    EXPECT_NE(result.standardError.find(c.error), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardError.find("only part of the sheet"), std::string::npos) << result.standardError;
    EXPECT_EQ(dump(), before);
  }
  // The same count under device values that place every reading: read whole.
  const auto placed = tool({"measure", "1",
                            write("placed.ti3", ti3(deviceRows(chart), patches - 19,
                                                    "SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B")),
                            "--out", home.string()});
  EXPECT_EQ(placed.exitStatus, 0) << placed.standardError;
  // Every patch's own reading joined, none of them dropped for the count.
  EXPECT_NE(placed.standardOutput.find("Read 51 tonal values from " + std::to_string(patches) + " patches."),
            std::string::npos)
      << placed.standardOutput;
  EXPECT_EQ(placed.standardOutput.find("already averaged"), std::string::npos) << placed.standardOutput;

  // 100 readings, the block cut or ended, claiming far more.
  auto hundred = rows(chart, "\t");
  hundred.resize(100);
  std::vector<std::string> hundredSpaced;
  for (auto row : hundred) {
    std::replace(row.begin(), row.end(), '\t', ' ');
    hundredSpaced.push_back(row);
  }
  const auto cutTi3 = [&](std::size_t sets) {
    const auto text = ti3(hundredSpaced, sets);
    return text.substr(0, text.rfind("END_DATA"));
  };
  const std::string fields = "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B";
  const auto peer = measured({"measure", "1", write("peer.cgats", cgats(fields, hundred, 100, false)), "--out",
                              home.string()});
  EXPECT_EQ(peer.exitStatus, 1) << peer.standardError;
  const std::vector<Case> huge{
      {"cut-billions.cgats", cgats(fields, hundred, 4000000000u, false),
       "cut-billions.cgats is cut short: NUMBER_OF_SETS gives 4000000000 readings, but it ends 100 lines after "
       "BEGIN_DATA, with no END_DATA, 100 of them readings; patches 101 to 4000000000 are missing"},
      {"cut-millions.cgats", cgats(fields, hundred, 10000000u, false),
       "cut-millions.cgats is cut short: NUMBER_OF_SETS gives 10000000 readings"},
      {"billions.cgats", cgats(fields, hundred, 4000000000u),
       "billions.cgats is short: NUMBER_OF_SETS gives 4000000000 readings, but its data block holds only 100 lines "
       "before END_DATA, 100 of them readings"},
      {"cut-billions.ti3", cutTi3(4000000000u),
       "cut-billions.ti3 is cut short: NUMBER_OF_SETS gives 4000000000 readings, but it ends 100 lines after "
       "BEGIN_DATA, with no END_DATA, 100 of them readings"},
  };
  for (const auto& c : huge) {
    SCOPED_TRACE(c.name);
    const auto result = measured({"measure", "1", write(c.name, c.text), "--out", home.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("error: the measurement file could not be read: " + c.error),
              std::string::npos)
        << result.standardError;
    EXPECT_LT(result.peakKilobytes, peer.peakKilobytes + 50 * 1024);
  }
}

}  // namespace
}  // namespace tool
