/*
 * Tests of turning a file on disk into a MeasurementFile, run against real files and a scripted
 * presenter instead of dialogs. Bytes come from fixtures or from writeHere, pass through
 * loadMeasurementFile or the open panel, and end as text lines plus a format label. Failed loads
 * and unrecognized labels go through MeasurementAlerts to the presenter, whose record the tests
 * read back. The recent-document hook and the default presenters are process-wide state, so a test
 * that sets them has to have them put back. The last test checks which thread an alert raised on a
 * worker is shown on.
 */
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace app;
using measurementwindows_test::fixture;
using measurementwindows_test::sharedFixture;

namespace {

const char* genericAdvice =
    "Please check the measurement data format and load data again.\n\nIf this problem continues, choose Help "
    "\u25B8 Report a Problem\u2026 to send the measurement file and a diagnostic report.";

// Takes raw bytes, so a test fixes the encoding and line ends exactly. The name matters as much as
// the content, because the loader picks its rules from the extension.
std::filesystem::path writeHere(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::current_path() / name;
  platform::writeFileAtomically(path, platform::asBytes(bytes));
  return path;
}

class MeasurementFileLoading : public ::testing::Test {
 protected:
  // The tests install hooks that capture their own locals by reference. Clearing the hook here
  // keeps a later load from calling into a finished test.
  void TearDown() override { setRecentDocumentHook({}); }
  platform::ScriptedPresenter presenter;
  // Holds the address of presenter, so it must stay declared after it: members are built in order
  // and destroyed in reverse.
  MeasurementAlerts alerts{&presenter};
};

}  // namespace

TEST_F(MeasurementFileLoading, ReadsEncodingsAndLineEnds) {
  std::vector<std::filesystem::path> recent;
  setRecentDocumentHook([&](const std::filesystem::path& path) { recent.push_back(path); });

  // The plain file is the reference that the re-encoded copies below are compared with, line by
  // line.
  const auto plain = loadMeasurementFile(sharedFixture("wedge21x2.ti3"), alerts);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->filename, "wedge21x2.ti3");
  EXPECT_FALSE(plain->isCSV);
  EXPECT_EQ(plain->measurementData.front(), "CTI3   ");  // .ti3 keeps its spaces

  // The same chart with CRLF line ends, as UTF-16, and as little-endian UTF-16 without a byte
  // order mark. After loading, none of these differences may remain.
  for (const auto& path : {sharedFixture("wedge21x2-crlf.ti3"), sharedFixture("wedge21x2-utf16.ti3"),
                           fixture("wedge21x2-utf16le-nomark.ti3")}) {
    const auto file = loadMeasurementFile(path, alerts);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->measurementData, plain->measurementData) << path;
  }
  const auto density = loadMeasurementFile(fixture("density-cp1252.txt"), alerts);
  ASSERT_TRUE(density);
  // The dash and the euro sign show that the Windows-1252 bytes were converted to UTF-8. The
  // decimal comma in 0,35 is left for later parsing, and the final empty string comes from the
  // line end that closes the file.
  EXPECT_EQ(density->measurementData,
            (std::vector<std::string>{"Density\u2013stepwedge\u20AC", "0.05", "0,35", "1.20", ""}));
  EXPECT_EQ(density->formatLabel(alerts), "Density File");
  EXPECT_TRUE(presenter.alertsShown().empty());
  // One plain file, three variants and one density list make five successful loads, and the hook
  // hears of each once.
  EXPECT_EQ(recent.size(), 5u);
}

TEST_F(MeasurementFileLoading, NameDecidesSpacesAndCSV) {
  // The extension is matched in any case. It keeps the leading spaces, and it also decides the
  // label: the first line mentions CGATS, yet the answer is CMXF.
  const auto cxf = loadMeasurementFile(writeHere("TARGET.CMXF", "  CGATS with spaces\n<a b=\"c\"/>"), alerts);
  ASSERT_TRUE(cxf);
  EXPECT_EQ(cxf->measurementData, (std::vector<std::string>{"  CGATS with spaces", "<a b=\"c\"/>"}));
  EXPECT_EQ(cxf->formatLabel(alerts), "CMXF");

  // Outside .ti3 and .cmxf, spaces are stripped, which is what lets the indented first line be
  // recognized as CGATS.
  const auto csv = loadMeasurementFile(writeHere("list.CSV", "  CGATS.17\n"), alerts);
  ASSERT_TRUE(csv);
  EXPECT_TRUE(csv->isCSV);
  EXPECT_EQ(csv->measurementData.front(), "CGATS.17");
  EXPECT_EQ(csv->formatLabel(alerts), "CGATS");
}

TEST_F(MeasurementFileLoading, FailuresShowTheGenericAlert) {
  bool noted = false;
  setRecentDocumentHook([&](const std::filesystem::path&) { noted = true; });
  EXPECT_FALSE(loadMeasurementFile(std::filesystem::current_path() / "missing.txt", alerts));
  EXPECT_FALSE(loadMeasurementFile(writeHere("empty.txt", ""), alerts));
  // A UTF-8 mark commits the decoder to UTF-8, so the lone E9 byte fails instead of falling back
  // to Windows-1252. The literal is split because the letters c, a and f would otherwise be read
  // as more digits of the hex escape.
  EXPECT_FALSE(loadMeasurementFile(writeHere("bad.txt", "\xEF\xBB\xBF" "caf\xE9"), alerts));
  EXPECT_FALSE(loadMeasurementFile(std::filesystem::current_path(), alerts));  // a folder
  const auto shown = presenter.alertsShown();
  ASSERT_EQ(shown.size(), 4u);
  for (const auto& alert : shown) {
    EXPECT_EQ(alert.messageText, "Failed to Load Measurement Data");
    EXPECT_EQ(alert.informativeText, genericAdvice);
    EXPECT_EQ(alert.style, platform::AlertStyle::warning);
    EXPECT_EQ(alert.shownButtons(), std::vector<std::string>{"OK"});
  }
  // A file that fails to load must not enter the recent documents.
  EXPECT_FALSE(noted);
}

TEST_F(MeasurementFileLoading, OpenPanel) {
  // Panel answers are scripted before the call that consumes them. Cancelling gives an empty
  // result and, as the last check confirms, no alert.
  presenter.cancelPanel();
  EXPECT_FALSE(chooseMeasurementFile(&presenter, alerts));
  presenter.answerPanel({fixture("four-ink-wedge.txt")});
  const auto file = chooseMeasurementFile(&presenter, alerts);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename, "four-ink-wedge.txt");
  const auto panels = presenter.panelsShown();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].title, "Choose a measurement file");
  EXPECT_EQ(panels[0].kind, platform::FilePanelKind::open);
  EXPECT_FALSE(panels[0].allowsMultipleSelection);
  EXPECT_EQ(panels[0].allowedTypes, (std::vector<std::string>{"txt", "csv", "ti3", "cmxf"}));
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST_F(MeasurementFileLoading, UnrecognizedFirstLineIsExplainedWhenTheLabelIsAsked) {
  // Loading succeeds for any decodable text. The complaint waits until formatLabel is called, so
  // the alert list is still empty at this point.
  const auto file = loadMeasurementFile(writeHere("notes.txt", "my readings\n0.1\n"), alerts);
  ASSERT_TRUE(file);
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_EQ(file->formatLabel(alerts), "Could not load file");
  // A default file has no lines at all, and the message treats that like an empty first line.
  MeasurementFile none;
  EXPECT_EQ(none.formatLabel(alerts), "Could not load file");
  const auto shown = presenter.alertsShown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].messageText, "Failed to Load Measurement Data");
  // Calling rfind with position 0 and expecting 0 is a starts-with test. The quoted text reads
  // myreadings because spaces were stripped from the .txt file on loading.
  EXPECT_EQ(shown[0].informativeText.rfind("The first line of the file is \u201Cmyreadings\u201D,", 0), 0u);
  EXPECT_EQ(shown[1].informativeText.rfind("The first line of the file is an empty line,", 0), 0u);
}

// The shared readers' hook, as main() installs it: the alert runs on the main
// thread even when a reader complains on a worker.
TEST(MeasurementDataAlertHandler, ShowsTheAlertOnTheMainThread) {
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  const auto previous = shared::setMeasurementDataAlertHandler(measurementDataAlertHandler());
  // A default id equals that of no running thread, so the comparison at the end fails if the alert
  // never runs.
  std::thread::id shownOn;
  // Notes the calling thread, then passes the request on to the scripted presenter. A local struct
  // cannot use the function's variables directly, so it gets pointers to them, which must be set
  // before the first alert.
  struct Recording : platform::AlertPresenter {
    platform::ScriptedPresenter* inner;
    std::thread::id* shownOn;
    platform::AlertResponse runModal(const platform::AlertRequest& request) override {
      *shownOn = std::this_thread::get_id();
      return inner->runModal(request);
    }
  } recording;
  recording.inner = &presenter;
  recording.shownOn = &shownOn;
  // The handler was installed before this switch. The test therefore also relies on the default
  // presenter being looked up when the alert is shown.
  platform::setDefaultPresenters(&recording, &presenter);

  // Written by the worker and polled by the main thread, hence atomic.
  std::atomic<bool> done = false;
  std::thread worker([&] {
    shared::showMeasurementDataAlertBox();
    done = true;
  });
  // The main thread has to run its queue before joining, or an alert waiting for that queue could
  // never appear. EXPECT rather than ASSERT lets the test go on to join, since destroying a
  // joinable thread ends the process.
  EXPECT_TRUE(platform::runMainQueueUntil([&] { return done.load(); }));
  worker.join();
  // Both settings outlive the test, while the presenters they lead to are locals, so they are
  // reset before those go out of scope.
  shared::setMeasurementDataAlertHandler(previous);
  platform::setDefaultPresenters(nullptr, nullptr);

  EXPECT_EQ(shownOn, std::this_thread::get_id());
  const auto shown = presenter.alertsShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].messageText, "Failed to Load Measurement Data");
  EXPECT_EQ(shown[0].informativeText, genericAdvice);
}
