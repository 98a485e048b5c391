/*
 * Checks how a linearization model becomes an .sdn process record and then JSON bytes. Most tests
 * share one model builder and push it through make and then jsonData, comparing either the
 * record's fields or the parsed JSON. A manual clock fixes the creation date wherever the date is
 * compared. The last test writes the bytes to disk and hands the file to two outside programs, so
 * the encoding is judged by readers other than the code that wrote it.
 */
#include "VelinorApp/Store/SDNProcessFileBuilder.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/app/Store/StoreTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using app::SDNProcessFileBuilder;

// The 640 ms are there to tell truncation from rounding: at(58) is 03:15:58.640, and the expected
// text ends in :58Z, where rounding would give :59Z.
std::chrono::system_clock::time_point at(int seconds) {
  return std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + std::chrono::hours(3) + std::chrono::minutes(15) +
         std::chrono::seconds(seconds) + std::chrono::milliseconds(640);
}

// Fills the optional parts that the empty-model test leaves out, but sets no manualCurve, so the
// tests can see what an unset one turns into.
app::SingleChannelLinearizationSnapshot negativeModel() {
  app::SingleChannelLinearizationSnapshot model;
  model.correctionCurveType = app::CorrectionCurveType::negative;
  std::vector<double> densities, target;
  for (int i = 0; i < 21; ++i) {
    // Densities bend below the straight target while both run from 0 to 1: at i = 10 the density
    // is 0.5 to the power 1.4, about 0.379, against a target of 0.5.
    densities.push_back(std::pow(i / 20.0, 1.4));
    target.push_back(i / 20.0);
  }
  model.correctionCurve = app::CorrectionCurve(densities, target);
  model.originalMeasurements = std::vector<shared::CIELab>{{95, 0, 1}, {20, 0.5, -1}};
  model.targetCIELab = {{96, 0, 0}, {18, 0, 0}};
  model.iteration = 3;
  model.avgWindowSize = 5;
  model.desampleFactor = 0.5;
  model.useSCTV = true;
  model.baseCorrectionName = "Base";
  model.baseCorrectionCurve = std::vector<double>{0, 50, 100};
  return model;
}

nlohmann::json parsed(const std::vector<std::uint8_t>& bytes) { return nlohmann::json::parse(bytes); }

TEST(SDNProcessFileBuilder, MakesTheRecordFromTheModel) {
  const platform::ManualClock clock(at(58));
  const auto file = SDNProcessFileBuilder::make(negativeModel(), "Pt/Pd 1", clock);
  EXPECT_EQ(file.version, 2);
  EXPECT_EQ(file.createdISO8601, "2026-12-17T03:15:58Z");
  EXPECT_EQ(file.processName, "Pt/Pd 1");
  // The single name argument fills both processName and sourceFileName, and its slash is kept as
  // given.
  EXPECT_EQ(file.sourceFileName, "Pt/Pd 1");
  EXPECT_EQ(file.correctionCurveType, "negative");
  EXPECT_EQ(file.iteration, 3);
  EXPECT_EQ(file.baseProcessName, "Base");
  ASSERT_TRUE(file.correctionCurveArray.has_value());
  EXPECT_EQ(file.correctionCurveArray, negativeModel().correctionCurve->correctionCurveArray);

  const auto json = parsed(*SDNProcessFileBuilder::jsonData(file));
  // Unset optional members must be left out altogether. A null value would still count as
  // contained and fail here.
  for (const char* absent : {"printer", "paper", "notes", "rawMeasurements", "smoothedMeasurements"})
    EXPECT_FALSE(json.contains(absent)) << absent;
  EXPECT_EQ(json["manualCurve"], nlohmann::json::array());
  EXPECT_EQ(json["useGamma22Relative"], false);
}

TEST(SDNProcessFileBuilder, EmptyModelKeepsTheAlwaysPresentMembers) {
  app::SingleChannelLinearizationSnapshot model;
  // No clock is passed, so the creation date is the real time and is not compared.
  const auto json = parsed(*SDNProcessFileBuilder::jsonData(SDNProcessFileBuilder::make(model, "Process")));
  EXPECT_EQ(json["correctionCurveType"], "positive");
  EXPECT_EQ(json["originalMeasurements"], nlohmann::json::array());
  EXPECT_EQ(json["targetCIELab"], nlohmann::json::array());
  EXPECT_EQ(json["manualCurve"], nlohmann::json::array());
  EXPECT_EQ(json["iteration"], 0);
  EXPECT_FALSE(json.contains("correctionCurveArray"));
  EXPECT_FALSE(json.contains("baseCorrectionCurve"));
  EXPECT_FALSE(json.contains("baseProcessName"));
}

TEST(SDNProcessFileBuilder, FilesASecondApartDifferOnlyInTheirDate) {
  platform::ManualClock clock(at(58));
  const auto first = *SDNProcessFileBuilder::jsonData(SDNProcessFileBuilder::make(negativeModel(), "P", clock));
  // Moves 58.640 to 59.640, which stays inside the same minute, so only the seconds differ in the
  // two dates.
  clock.advance(std::chrono::seconds(1));
  const auto second = *SDNProcessFileBuilder::jsonData(SDNProcessFileBuilder::make(negativeModel(), "P", clock));
  auto a = parsed(first), b = parsed(second);
  EXPECT_EQ(b["createdISO8601"], "2026-12-17T03:15:59Z");
  a.erase("createdISO8601");
  b.erase("createdISO8601");
  EXPECT_EQ(a, b);
  // Parsed objects say nothing about layout. Equal byte counts add that the date has a fixed width
  // and that nothing else in the text grew or shrank.
  EXPECT_EQ(first.size(), second.size());
}

TEST(SDNProcessFileBuilder, UnencodableCurveGivesNoBytesButAReason) {
  auto model = negativeModel();
  // JSON has no spelling for NaN. The bad value sits at index 1, between two good ones, so the
  // message has to name the element and not just the array.
  model.manualCurve = {0, std::nan(""), 100};
  // Must exist before jsonData runs, or the line it logs would not be captured.
  const storetest::LogCapture log;
  std::string error;
  const auto bytes = SDNProcessFileBuilder::jsonData(SDNProcessFileBuilder::make(model, "Broken"), &error);
  const auto logged = log.lines();
  EXPECT_EQ(bytes, std::nullopt);
  EXPECT_NE(error.find("manualCurve[1]"), std::string::npos) << error;
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(error), std::string::npos);
}

platform::ProcessResult run(const std::filesystem::path& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.executable = program;
  request.arguments = std::move(arguments);
  request.environmentAdditions = platform::cLocaleEnvironment();
  return platform::runProcess(request);
}

TEST(SDNProcessFileBuilder, FilePassesJqUnchangedAndTheToolImportsIt) {
  const auto folder = testsupport::temporaryHome();
  const auto file = folder / "Negative.sdn";
  platform::writeFileAtomically(file, *SDNProcessFileBuilder::jsonData(SDNProcessFileBuilder::make(negativeModel(), "Negative")));
  // With -S jq sorts the keys and prints in its own indented layout. Output equal to the input
  // therefore shows that the file already has sorted keys, that layout and number spellings jq
  // keeps.
  const auto jq = run("/usr/bin/jq", {"-S", ".", file.string()});
  EXPECT_EQ(jq.exitStatus, 0);
  EXPECT_EQ(jq.standardOutput, platform::readFileText(file));

  const std::filesystem::path tool = std::filesystem::path(VELINOR_BINARY_DIR) / "main" / "sorvane-lr";
  // The skip leaves the test at this point, after the jq checks have run, so those still count in
  // a build without the tool.
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "sorvane-lr is not built";
  const auto imported = run(tool, {"import", file.string(), "--out", (folder / "out").string(), "--plugin"});
  EXPECT_EQ(imported.exitStatus, 0) << imported.standardError;
  EXPECT_NE(imported.standardOutput.find("status=ok"), std::string::npos) << imported.standardOutput;
}

}  // namespace
