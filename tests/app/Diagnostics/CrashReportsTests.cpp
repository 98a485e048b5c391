/*
 * Follows crash reports from the collected data to the text file on disk. A CrashReportBundle
 * renders itself to text, DiskSink picks a free name in the crash reports folder and writes it,
 * and MetricKitCollector builds one bundle for each crash diagnostic it receives. The outcome of a
 * write reaches the caller through a callback and the log, so the tests check both. CrashReporting
 * is tested apart from this path, for the session state it hands to a reporter. The fixture fixes
 * the time zone and supplies the clock, which makes file names predictable.
 */
#include "VelinorApp/Diagnostics/CrashReportBundle.hpp"
#include "VelinorApp/Diagnostics/CrashReporting.hpp"
#include "VelinorApp/Diagnostics/DiskSink.hpp"
#include "VelinorApp/Diagnostics/InProcessCrashReporter.hpp"
#include "VelinorApp/Diagnostics/MetricKitCollector.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/VLNDiagnosticContext.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;
using app::CrashReportBundle;
using app::DiskSink;
using diagnostics_test::fileText;
using diagnostics_test::writeText;
using ::testing::ElementsAre;

namespace {

// Fills all the fields, including the optional crash time and session state, so that the golden
// text covers each section of a report.
CrashReportBundle fullBundle() {
  CrashReportBundle bundle;
  bundle.crashText = "Thread 0 crashed:\n0   velinor  0x0000000000401234 main + 52";
  bundle.appVersion = "2.3";
  bundle.appBuild = "47";
  bundle.osVersion = "6.1.0";
  bundle.breadcrumbs =
      "2024-03-05 14:07:08.000 +01:00 | INFO | ui | window active: 'Curves' (LinearizationViewController)\n";
  bundle.diagnosticContext = "==== Diagnostic Context Snapshot ====\nMeasurement File: wedge.txt\n";
  bundle.source = "in-process";
  bundle.crashTime = diagnostics_test::sampleTime();
  bundle.sessionState =
      "Key window: 'Curves' (LinearizationViewController)\n"
      "Last action: menu: 'Save As\u2026' in 'File' action=saveDocumentAs:\n"
      "Recorded: 2024-03-05 14:07:08.500 +01:00";
  return bundle;
}

// The zone is fixed because local time appears in reports and file names; on a machine set to
// another zone the expected texts would not match.
struct CrashFixture : diagnostics_test::LoggerFixture {
  CrashFixture() : LoggerFixture("Europe/Berlin") {}
};

}  // namespace

TEST_F(CrashFixture, ReportMatchesItsGoldenTextUnderAGermanLocale) {
  diagnostics_test::GermanLocale german;
  // Stops here if the locale is missing, since a run under the default locale would pass without
  // showing that the report text is independent of it.
  ASSERT_TRUE(german.available()) << "the de_DE.UTF-8 locale is missing; run scripts/install-deps";
  EXPECT_EQ(fullBundle().renderedText(), diagnostics_test::fixtureText("crash-report.txt"));
}

TEST_F(CrashFixture, AReportWithoutCrashTimeOrSessionStateLeavesThemOut) {
  CrashReportBundle bundle;
  bundle.crashText = "{}";
  bundle.appVersion = "unknown";
  bundle.appBuild = "unknown";
  bundle.osVersion = "6.1.0";
  bundle.breadcrumbs = "(no breadcrumbs on disk)";
  bundle.diagnosticContext = "(no diagnostic context captured)";
  bundle.source = "MetricKit";
  // The lines for crash time and session state must vanish completely, with no label or blank
  // section left behind. Unknown versions are still printed.
  EXPECT_EQ(bundle.renderedText(),
            "==== VelinorMaster Crash Report ====\n"
            "Source:      MetricKit\n"
            "App Version: unknown (unknown)\n"
            "OS Version:  6.1.0\n"
            "\n"
            "---- Diagnostic Context (input data) ----\n(no diagnostic context captured)\n\n"
            "---- Recent Breadcrumbs ----\n(no breadcrumbs on disk)\n\n"
            "---- Crash ----\n{}\n");
}

TEST_F(CrashFixture, ReportsOfOneSecondGetNumberedNames) {
  DiskSink sink(&log, clock);
  std::vector<bool> results;
  auto bundle = fullBundle();
  // Without a crash time in the bundle, the time in the file names cannot come from there. The
  // clock stands still, so all three reports fall into the same second and need suffixes.
  bundle.crashTime.reset();
  for (int i = 0; i < 3; ++i) sink.write(bundle, [&](bool written) { results.push_back(written); });
  EXPECT_THAT(results, ElementsAre(true, true, true));
  const fs::path folder = *app::crashReportsFolderURL();
  // The numbered names come first in the sorted listing because '-' sorts before '.'.
  EXPECT_THAT(platform::listDirectory(folder),
              ElementsAre(folder / "crash-2024-03-05_14-07-09-2.txt", folder / "crash-2024-03-05_14-07-09-3.txt",
                          folder / "crash-2024-03-05_14-07-09.txt"));
  // The third write must hold its own complete report, which shows that the suffix is chosen again
  // for each write.
  EXPECT_EQ(fileText(folder / "crash-2024-03-05_14-07-09-3.txt"), bundle.renderedText());
  EXPECT_EQ(loggedMessages().back(),
            "DiskSink: wrote crash report to " + (folder / "crash-2024-03-05_14-07-09-3.txt").string());
  EXPECT_EQ(capture.records().back().level, platform::LogLevel::info);
}

TEST_F(CrashFixture, WhenEveryNameIsTakenTheLastOneIsReplaced) {
  const fs::path folder = *app::crashReportsFolderURL();
  const auto date = diagnostics_test::sampleTime();
  writeText(folder / DiskSink::fileName(date, 1), "first");
  // Attempt 1 is the name without a suffix and attempts 2 to 100 add their number, so this loop
  // takes the remaining 99 names.
  for (int attempt = 2; attempt <= 100; ++attempt) writeText(folder / DiskSink::fileName(date, attempt), "taken");
  // The search ends at 100 and returns that name although it exists. A further report in the same
  // second therefore replaces the last one and leaves the first ones alone.
  EXPECT_EQ(DiskSink::uniqueFileURL(folder, date), folder / "crash-2024-03-05_14-07-09-100.txt");
  fs::remove(folder / DiskSink::fileName(date, 57));
  // A gap is used as soon as it appears: the search takes the first free number, not the one after
  // the highest.
  EXPECT_EQ(DiskSink::uniqueFileURL(folder, date), folder / "crash-2024-03-05_14-07-09-57.txt");
}

TEST_F(CrashFixture, WithoutACrashReportsFolderNothingIsWritten) {
  // A plain file now stands where a folder of that name is needed, so the crash reports folder
  // cannot be created.
  writeText(*app::applicationSupportBaseURL() / "Studio", "in the way");
  DiskSink sink(&log, clock);
  // The optional separates a callback that reported false from one that was never called.
  std::optional<bool> result;
  sink.write(fullBundle(), [&](bool written) { result = written; });
  EXPECT_EQ(result, false);
  EXPECT_THAT(loggedMessages(), ElementsAre("DiskSink: could not resolve crash reports directory"));
  EXPECT_EQ(capture.records()[0].level, platform::LogLevel::error);
}

TEST_F(CrashFixture, AFailedWriteIsLoggedAndReported) {
  // Every name of the second taken, the last by a folder a file cannot replace.
  const fs::path folder = *app::crashReportsFolderURL();
  const auto date = diagnostics_test::sampleTime();
  // Folders occupy all 100 names, so the search falls back to number 100, and a file cannot take
  // the place of a folder. This makes the write itself fail after the name was found.
  for (int attempt = 1; attempt <= 100; ++attempt) fs::create_directory(folder / DiskSink::fileName(date, attempt));
  DiskSink sink(&log, clock);
  std::optional<bool> result;
  auto bundle = fullBundle();
  sink.write(bundle, [&](bool written) { result = written; });
  EXPECT_EQ(result, false);
  const auto messages = loggedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("DiskSink: failed to write crash report: ")) << messages[0];
  EXPECT_EQ(capture.records()[0].level, platform::LogLevel::error);
  // The failed attempt must not have removed what was in its way.
  EXPECT_TRUE(fs::is_directory(folder / "crash-2024-03-05_14-07-09-100.txt"));
}

TEST_F(CrashFixture, TheCollectorWritesOneReportPerCrashDiagnostic) {
  const fs::path logs = testsupport::temporaryHome() / "Logs";
  // The log has 40011 bytes, more than the 32768 a report takes in, so the tail has to be cut from
  // the end.
  writeText(logs / "breadcrumbs.log", std::string(40000, 'a') + "\nlast line\n");
  app::VLNLog fileLog(logs, clock);
  app::VLNDiagnosticContext::Environment contextEnvironment;
  contextEnvironment.snapshotFileURL = [] { return std::optional(testsupport::temporaryHome() / "context.txt"); };
  app::VLNDiagnosticContext context(contextEnvironment);
  context.setMeasurementFile("wedge.txt", std::vector<std::string>{"CGATS.17"});

  app::MetricKitCollector::Environment environment;
  environment.log = &fileLog;
  environment.context = &context;
  // The build number is missing, and the report is expected to print it as unknown next to version
  // 2.3.
  environment.build = {std::string("2.3"), std::nullopt};
  environment.clock = &clock;
  app::MetricKitCollector collector(environment);
  const std::string json = R"({"callStackTree":{},"diagnosticMetaData":{"signal":11}})";
  // The first payload carries two crashes and the second none. The bytes C3 28 are not valid
  // UTF-8, since C3 must be followed by a continuation byte, so that crash gets a placeholder text
  // but is still written.
  collector.didReceiveDiagnosticPayloads({
      {{{std::vector<std::uint8_t>(json.begin(), json.end())}, {{0xC3, 0x28}}}},
      {},
  });
  collector.didReceiveMetricPayloads({{}});

  const fs::path folder = *app::crashReportsFolderURL();
  // Two files for two diagnostics: neither the empty payload nor the metric payload adds one.
  ASSERT_EQ(platform::listDirectory(folder).size(), 2u);
  const std::string first = fileText(folder / "crash-2024-03-05_14-07-09.txt");
  const std::string second = fileText(folder / "crash-2024-03-05_14-07-09-2.txt");
  EXPECT_TRUE(first.starts_with("==== VelinorMaster Crash Report ====\nSource:      MetricKit\n"
                                "App Version: 2.3 (unknown)\nOS Version:  " +
                                app::osVersionString() + "\n\n---- Diagnostic Context (input data) ----\n"
                                "==== Diagnostic Context Snapshot ====\n"));
  EXPECT_EQ(first.find("Crash Time:"), std::string::npos);
  EXPECT_EQ(first.find("Session State"), std::string::npos);
  EXPECT_NE(first.find("Measurement File: wedge.txt\n"), std::string::npos);
  // The last 32768 bytes of the breadcrumbs.
  const auto crumbs = first.find("---- Recent Breadcrumbs ----\n") + 29;
  // The line break, "last line" and its own line break take 11 bytes, leaving 32757 letters. The 8
  // extra characters reach into the next heading and show that the tail ends exactly there.
  EXPECT_EQ(first.substr(crumbs, 32768 + 8), std::string(32768 - 11, 'a') + "\nlast line\n\n\n---- C");
  EXPECT_TRUE(first.ends_with("---- Crash ----\n" + json + "\n"));
  EXPECT_TRUE(second.ends_with("---- Crash ----\n(MetricKit crash payload not decodable as UTF-8)\n"));
}

TEST(CrashReportingSession, HandsANewStateToAnInstalledReporterOnceFromTheMainThread) {
  diagnostics_test::RecordingReporter reporter;
  app::CrashReporting reporting(&reporter, true);
  reporting.pushSessionState("Key window: 'Curves'");
  // The same state again is not handed on, so a caller may push after each event without flooding
  // the reporter.
  reporting.pushSessionState("Key window: 'Curves'");
  // Joining at once keeps the order fixed: the push from the worker is over, and must have been
  // ignored, before the next one is made.
  std::thread([&] { reporting.pushSessionState("from a worker"); }).join();
  reporting.pushSessionState("Key window: none");
  EXPECT_THAT(reporter.handed, ElementsAre("Key window: 'Curves'", "Key window: none"));
  EXPECT_EQ(reporting.lastSessionState(), "Key window: none");

  // When switched off, the state is neither handed to the reporter nor remembered, even though a
  // reporter is present.
  app::CrashReporting off(&reporter, false);
  off.pushSessionState("ignored");
  EXPECT_FALSE(off.lastSessionState());

  // Reads the shared instance before a reporter is installed. A test that installed one in the
  // same process would change what these lines see.
  auto& shared = app::CrashReporting::shared();
  EXPECT_EQ(shared.reporter(), nullptr);
  EXPECT_FALSE(shared.isHandlerEnabled());
  EXPECT_FALSE(shared.httpSink().isEnabled);
  EXPECT_FALSE(shared.httpSink().endpoint);
  shared.pushSessionState("nothing to hand it to");
  EXPECT_FALSE(shared.lastSessionState());
}
