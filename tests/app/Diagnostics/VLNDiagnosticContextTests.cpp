/*
 * Checks the text snapshot that describes the measurement file and the working data in use. Each
 * setter stores a name together with its data and writes the snapshot file before it returns, so
 * the tests read the file directly after the call. Most tests use a context with a fixed clock,
 * process number and file path; the last one goes through the shared context and the real process.
 */
#include "VelinorApp/Diagnostics/VLNDiagnosticContext.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using app::VLNDiagnosticContext;
using diagnostics_test::fileText;
using diagnostics_test::TimeZoneGuard;

namespace {

struct ContextFixture : ::testing::Test {
  TimeZoneGuard zone{"Europe/Berlin"};
  platform::ManualClock clock{diagnostics_test::sampleTime()};
  fs::path file = testsupport::temporaryHome() / "snapshot" / "diagnostic-context.txt";
  int startReads = 0;

  VLNDiagnosticContext::Environment environment() {
    VLNDiagnosticContext::Environment environment;
    environment.clock = &clock;
    environment.processID = 4242;
    environment.processStartDate = [this] {
      ++startReads;
      // 67 minutes and 8.623 seconds before 13:07:09.123 UTC is 12:00:00.500 UTC, or 13:00:00.500
      // in Berlin.
      return std::optional(diagnostics_test::sampleTime() - std::chrono::minutes(67) - std::chrono::milliseconds(8623));
    };
    environment.snapshotFileURL = [this]() -> std::optional<fs::path> {
      // The folder is made as part of the lookup, so the returned path can be written to at once.
      fs::create_directories(file.parent_path());
      return file;
    };
    return environment;
  }
};

}  // namespace

TEST_F(ContextFixture, SnapshotMatchesItsGoldenTextUnderAGermanLocale) {
  // German uses a decimal comma, so a number formatted through the global locale would come out as
  // 25,5000 and break the comparison.
  diagnostics_test::GermanLocale german;
  ASSERT_TRUE(german.available()) << "the de_DE.UTF-8 locale is missing; run scripts/install-deps";
  VLNDiagnosticContext context(environment());
  context.setMeasurementFile("wedge.txt", std::vector<std::string>{"CGATS.17", "1\t95.5"});
  context.setWorkingData("originalMeasurements (post-parse)",
                         std::optional(std::vector<shared::CIELab>{{50, 0, 0}, {25.5, 1, -2}}));
  EXPECT_EQ(fileText(file), diagnostics_test::fixtureText("diagnostic-context.txt"));
  EXPECT_EQ(context.snapshotText(), diagnostics_test::fixtureText("diagnostic-context.txt"));
  // The snapshot was needed more than once by now, yet the start date was asked for a single time,
  // so it has to be remembered.
  EXPECT_EQ(startReads, 1);
}

TEST_F(ContextFixture, EachSetterReplacesOnlyItsOwnPair) {
  VLNDiagnosticContext context(environment());
  EXPECT_EQ(context.snapshotText(), "(no diagnostic context captured)");

  // Setting the working data leaves the measurement part at (none). The second channel is empty
  // but keeps its heading with a count of 0.
  context.setWorkingData("inputQuadValues", std::optional(std::vector<std::vector<double>>{{0, 0.5}, {}}));
  std::string text = fileText(file);
  EXPECT_NE(text.find("Measurement File: (none)\n\n---- Raw Measurement Data (full dump) ----\n(none)\n\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("---- Working Data: inputQuadValues ----\n"
                             "channels = 2\nchannel 0 (count = 2):\n0.0000, 0.5000\nchannel 1 (count = 0):\n\n"));

  // A name without data is valid: the name is shown and the dump reads (none). The channels set
  // before must still be there.
  context.setMeasurementFile("empty.ti3", std::nullopt);
  text = fileText(file);
  EXPECT_NE(text.find("Measurement File: empty.ti3\n\n---- Raw Measurement Data (full dump) ----\n(none)\n"),
            std::string::npos);
  EXPECT_NE(text.find("channel 1 (count = 0):"), std::string::npos);

  // An empty list reads (none), the same as a missing one, and the new label replaces
  // inputQuadValues.
  context.setWorkingData("originalMeasurements (post-parse)", std::optional(std::vector<shared::CIELab>{}));
  EXPECT_TRUE(fileText(file).ends_with("---- Working Data: originalMeasurements (post-parse) ----\n(none)\n"));
  EXPECT_NE(fileText(file).find("Measurement File: empty.ti3\n"), std::string::npos);
}

TEST(VLNDiagnosticContextFormat, WorkingDataShapes) {
  using Channels = std::optional<std::vector<std::vector<double>>>;
  using Labs = std::optional<std::vector<shared::CIELab>>;
  EXPECT_EQ(VLNDiagnosticContext::formatLabValues(Labs{{{50, 0, 0}, {25.5, 1, -2}}}),
            "count = 2\nindex\tL\ta\tb\n0\t50.0000\t0.0000\t0.0000\n1\t25.5000\t1.0000\t-2.0000");
  // The channel text ends with a line break, while the Lab table above does not. The snapshot's
  // layout depends on this difference.
  EXPECT_EQ(VLNDiagnosticContext::formatChannels(Channels{{{0, 0.5}, {}}}),
            "channels = 2\nchannel 0 (count = 2):\n0.0000, 0.5000\nchannel 1 (count = 0):\n");
  EXPECT_EQ(VLNDiagnosticContext::formatLabValues(std::nullopt), "(none)");
  // Having no channels at all gives (none), unlike having one channel without values.
  EXPECT_EQ(VLNDiagnosticContext::formatChannels(Channels{std::vector<std::vector<double>>{}}), "(none)");
}

TEST_F(ContextFixture, SettersFromInsideTheQueueAndFromManyThreadsDoNotDeadlock) {
  VLNDiagnosticContext context(environment());
  // The setter runs on the context's own queue here. Waiting for that queue from inside it would
  // never end, so the setter has to notice where it is and go ahead directly.
  context.queue().sync([&] { context.setMeasurementFile("inside.txt", std::vector<std::string>{"a"}); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&context, t] {
      for (int i = 0; i < 20; ++i)
        context.setWorkingData("thread " + std::to_string(t), std::optional(std::vector<std::vector<double>>{{1.0 * i}}));
    });
  // The threads use the context by reference, so they must be finished before it is read for the
  // last time and destroyed.
  for (auto& thread : threads) thread.join();
  const std::string text = context.snapshotText();
  EXPECT_NE(text.find("Measurement File: inside.txt\n"), std::string::npos);
  // Which thread comes last is left to chance, so its label is not checked. Each thread ends with
  // i = 19, so the final value is 19.0000 whichever it was.
  EXPECT_TRUE(text.ends_with("channels = 1\nchannel 0 (count = 1):\n19.0000\n"));
}

TEST(VLNDiagnosticContextShared, WritesIntoTheEditionFolder) {
  auto& context = VLNDiagnosticContext::shared();
  EXPECT_EQ(context.queue().label(), "com.Ferrowind.VelinorMaster.VLNDiagnosticContext");
  context.setMeasurementFile("shared.txt", std::vector<std::string>{"line"});
  const auto file = *app::supportFolderURL({}) / "diagnostic-context.txt";
  EXPECT_EQ(VLNDiagnosticContext::snapshotFileURL(), file);
  const std::string text = fileText(file);
  // The shared context takes its process number and start date from the running process, so the
  // test compares with getpid and merely requires that a start date was found.
  EXPECT_NE(text.find("Process ID: " + std::to_string(::getpid()) + "\n"), std::string::npos);
  EXPECT_EQ(text.find("Process Started: (unknown)"), std::string::npos);
}
