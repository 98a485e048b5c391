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
#include <filesystem>
#include <sstream>
#include <tuple>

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
  static std::string cgats(const std::string& fields, const std::vector<std::string>& data) {
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\n" + fields +
                       "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(data.size()) + "\nBEGIN_DATA\n";
    for (const auto& line : data) text += line + "\n";
    return text + "END_DATA\n";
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
                   "LAB_L. Only L*a*b* readings are read; save them as L*a*b* and read that file."});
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

}  // namespace
}  // namespace tool
