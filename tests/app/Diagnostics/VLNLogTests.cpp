/*
 * Tests the breadcrumb log at both of its outputs, the system log and the files breadcrumbs.log
 * and breadcrumbs.1.log. A call to log takes the time stamp at once and leaves the writing to a
 * queue, so tests call waitUntilWritten before they look at a file or a captured record. Reading
 * back through breadcrumbsText waits for earlier lines by itself. When the current file has
 * reached its size limit, the next line moves it to breadcrumbs.1.log and starts a new one.
 */
#include "VelinorApp/Diagnostics/VLNLog.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using app::VLNLog;
using app::VLNLogCategory;
using app::VLNLogLevel;
using diagnostics_test::fileText;
using diagnostics_test::LogCapture;
using diagnostics_test::TimeZoneGuard;
using diagnostics_test::writeText;

namespace {

struct LogFixture : ::testing::Test {
  TimeZoneGuard zone{"UTC"};
  LogCapture capture;
  platform::ManualClock clock{diagnostics_test::sampleTime()};
  // The two paths below are built from this one, so it has to be declared before them.
  fs::path logs = testsupport::temporaryHome() / "Logs";
  fs::path current = logs / "breadcrumbs.log";
  fs::path rotated = logs / "breadcrumbs.1.log";

  LogFixture() { fs::create_directories(logs); }
};

}  // namespace

TEST_F(LogFixture, EachLevelReachesTheSystemLogAndFromInfoUpTheFile) {
  struct Case {
    VLNLogLevel level;
    VLNLogCategory category;
    const char* word;
    const char* categoryText;
    platform::LogLevel systemLevel;
  };
  // The written words are not always the enumerator names: defaultLevel appears as NOTICE and
  // exportCategory as export.
  const Case cases[] = {
      {VLNLogLevel::debug, VLNLogCategory::linearization, "DEBUG", "linearization", platform::LogLevel::debug},
      {VLNLogLevel::info, VLNLogCategory::measurement, "INFO", "measurement", platform::LogLevel::info},
      {VLNLogLevel::defaultLevel, VLNLogCategory::exportCategory, "NOTICE", "export", platform::LogLevel::notice},
      {VLNLogLevel::error, VLNLogCategory::app, "ERROR", "app", platform::LogLevel::error},
      {VLNLogLevel::fault, VLNLogCategory::ui, "FAULT", "ui", platform::LogLevel::fault},
  };
  VLNLog log(logs, clock);
  for (const auto& c : cases) log.log(c.level, c.category, std::string("message at ") + c.word);
  log.waitUntilWritten();

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 5u);
  std::string expectedFile;
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& c = cases[i];
    const std::string line =
        std::string("2024-03-05 13:07:09.123 Z | ") + c.word + " | " + c.categoryText + " | message at " + c.word;
    EXPECT_EQ(records[i].subsystem, "com.Ferrowind.VelinorMaster");
    EXPECT_EQ(records[i].category, c.categoryText);
    EXPECT_EQ(records[i].level, c.systemLevel);
    EXPECT_EQ(records[i].message, line);
    // Debug lines go to the system log alone. The comparison relies on the levels being declared
    // in rising order of severity.
    if (c.level >= VLNLogLevel::info) expectedFile += line + "\n";
  }
  EXPECT_EQ(fileText(current), expectedFile);
  EXPECT_FALSE(fs::exists(rotated));
}

TEST_F(LogFixture, LinesAreStampedWhenLoggedInTheLocalZone) {
  TimeZoneGuard berlin("Europe/Berlin");
  VLNLog log(logs, clock);
  log.log(VLNLogLevel::info, VLNLogCategory::app, "first");
  // The first line may still be waiting in the queue when the clock moves. A stamp taken at
  // writing time could then read 10.623 for both lines instead of 09.123 and 10.623.
  clock.advance(std::chrono::milliseconds(1500));
  log.log(VLNLogLevel::info, VLNLogCategory::app, "second");
  log.waitUntilWritten();
  EXPECT_EQ(fileText(current),
            "2024-03-05 14:07:09.123 +01:00 | INFO | app | first\n"
            "2024-03-05 14:07:10.623 +01:00 | INFO | app | second\n");
}

TEST_F(LogFixture, RotatesOnceTheFileHasReachedTheLimit) {
  // One byte below the limit the file still accepts a line, since the size is checked before
  // writing and not after. That line takes it past the limit without a rotation.
  writeText(current, std::string(VLNLog::maxFileBytes - 1, 'x'));
  writeText(rotated, "older rotation\n");
  VLNLog log(logs, clock);

  log.log(VLNLogLevel::info, VLNLogCategory::app, "past the limit");
  log.waitUntilWritten();
  const std::string grown = fileText(current);
  EXPECT_GT(grown.size(), VLNLog::maxFileBytes);
  EXPECT_TRUE(grown.ends_with("| INFO | app | past the limit\n"));
  EXPECT_EQ(fileText(rotated), "older rotation\n");

  // Now the size check finds the file over the limit. It replaces the older rotation, whose text
  // is lost, and this line opens the new file.
  log.log(VLNLogLevel::error, VLNLogCategory::app, "after rotation");
  log.waitUntilWritten();
  EXPECT_EQ(fileText(rotated), grown);
  EXPECT_EQ(fileText(current), "2024-03-05 13:07:09.123 Z | ERROR | app | after rotation\n");
}

TEST_F(LogFixture, MessagesAreWrittenAsGiven) {
  VLNLog log(logs, clock);
  // Line breaks inside a message are kept, so one message can cover several lines of the file.
  log.log(VLNLogLevel::info, VLNLogCategory::app, "two\nlines");
  // The byte C3 opens a two-byte UTF-8 character that a blank cannot complete, which makes this
  // message invalid UTF-8.
  log.log(VLNLogLevel::info, VLNLogCategory::app, std::string("bad \xC3 byte"));
  // The literal is split before the e, because e is a hex digit and would otherwise be read as
  // part of the escape.
  log.log(VLNLogLevel::info, VLNLogCategory::app, "gr\xC3\xBC\xC3\x9F" "e");
  log.waitUntilWritten();
  EXPECT_EQ(fileText(current),
            "2024-03-05 13:07:09.123 Z | INFO | app | two\nlines\n"
            "2024-03-05 13:07:09.123 Z | INFO | app | gr\xC3\xBC\xC3\x9F" "e\n");
  // The line that is not UTF-8 is left out of the file only.
  ASSERT_EQ(capture.records().size(), 3u);
  EXPECT_EQ(capture.records()[1].message, "2024-03-05 13:07:09.123 Z | INFO | app | bad \xC3 byte");
}

TEST_F(LogFixture, ReadsBothFilesBackOlderFirstWithinTheLimit) {
  VLNLog log(logs, clock);
  // A missing file and an empty one give the same placeholder.
  EXPECT_EQ(log.breadcrumbsText(32768), "(no breadcrumbs on disk)");
  writeText(current, "");
  EXPECT_EQ(log.breadcrumbsText(32768), "(no breadcrumbs on disk)");

  std::string ascii;
  for (int i = 0; ascii.size() < 40000; ++i) ascii += "line " + std::to_string(i) + " of the breadcrumbs\n";
  ascii.resize(40000);
  writeText(rotated, ascii.substr(0, 25000));
  writeText(current, ascii.substr(25000));
  // The last 32768 of 40000 bytes begin at 7232, inside the rotated file. The result joins 17768
  // bytes from there with all 15000 of the current file.
  EXPECT_EQ(log.breadcrumbsText(32768), ascii.substr(40000 - 32768));
  EXPECT_EQ(log.breadcrumbsText(40000), ascii);

  // A cut that falls inside "ü" gives the whole text.
  writeText(rotated, "");
  writeText(current, "ab\xC3\xBC" "cd");
  EXPECT_EQ(log.breadcrumbsText(3), "ab\xC3\xBC" "cd");
  // The text is the six bytes a, b, C3, BC, c, d. The last four begin at C3, a character boundary,
  // so the cut holds; the last three would begin at BC, in the middle of the ü.
  EXPECT_EQ(log.breadcrumbsText(4), "\xC3\xBC" "cd");

  // A file that is not UTF-8 adds nothing.
  writeText(rotated, "broken \xFF\n");
  EXPECT_EQ(log.breadcrumbsText(100), "ab\xC3\xBC" "cd");
}

TEST_F(LogFixture, ReadingBackSeesEveryLineLoggedBefore) {
  VLNLog log(logs, clock);
  for (int i = 0; i < 50; ++i) log.log(VLNLogLevel::info, VLNLogCategory::measurement, "line " + std::to_string(i));
  // There is no waitUntilWritten here on purpose of the check: the read itself must come after the
  // 50 queued lines. The limit of 1 MiB is far more than they need.
  const std::string text = log.breadcrumbsText(1 << 20);
  EXPECT_TRUE(text.ends_with("| INFO | measurement | line 49\n"));
}

TEST_F(LogFixture, CallsReturnWhileTheQueueIsHeld) {
  VLNLog log(logs, clock);
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  // This block occupies the queue until go is set, so everything logged after it has to wait.
  log.queue().async([&] {
    std::unique_lock lock(mutex);
    released.wait(lock, [&] { return go; });
  });
  // If log waited for the queue, this loop would never finish, because the queue is released
  // further down.
  for (int i = 0; i < 1000; ++i) log.log(VLNLogLevel::info, VLNLogCategory::app, "while held");
  EXPECT_FALSE(fs::exists(current));
  EXPECT_TRUE(capture.records().empty());
  {
    std::lock_guard lock(mutex);
    // The flag is set under the mutex, and the waiting block tests it as a condition, so the
    // release is noticed even if the block starts after the notification.
    go = true;
  }
  released.notify_one();
  // Besides the lines, this waits for the block above, which uses local variables by reference.
  log.waitUntilWritten();
  EXPECT_EQ(capture.records().size(), 1000u);
  EXPECT_EQ(fileText(current).size(), 1000 * std::string("2024-03-05 13:07:09.123 Z | INFO | app | while held\n").size());
}

TEST_F(LogFixture, WithoutALogsFolderOnlyTheSystemLogIsWritten) {
  VLNLog log(std::nullopt, clock);
  log.log(VLNLogLevel::error, VLNLogCategory::app, "nowhere to write");
  // The read also waits for the queue, so the captured message can be checked right after it.
  EXPECT_EQ(log.breadcrumbsText(32768), "(no breadcrumbs on disk)");
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"2024-03-05 13:07:09.123 Z | ERROR | app | nowhere to write"});
  EXPECT_FALSE(fs::exists(current));
}

TEST_F(LogFixture, AFolderThatVanishesCostsOnlyTheFileLines) {
  VLNLog log(logs, clock);
  // The folder goes away after the log was made and is not created again, so the line reaches the
  // system log and not the disk.
  fs::remove_all(logs);
  log.log(VLNLogLevel::info, VLNLogCategory::app, "lost from the file");
  EXPECT_EQ(log.breadcrumbsText(100), "(no breadcrumbs on disk)");
  EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(LogFixture, LinesFromManyThreadsArriveWhole) {
  VLNLog log(logs, clock);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.log(VLNLogLevel::info, VLNLogCategory::app, "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& thread : threads) thread.join();
  log.waitUntilWritten();
  const std::string text = fileText(current);
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Without this stop, a missing line break would make end + 1 wrap round to 0 and the loop
    // start over.
    ASSERT_NE(end, std::string::npos);
    // The stamp with level and category takes 41 characters, and the first two letters of "thread"
    // make 43. Lines mixed together by two threads would not begin this way.
    EXPECT_TRUE(text.compare(start, 43, "2024-03-05 13:07:09.123 Z | INFO | app | th") == 0);
    start = end + 1;
    ++lines;
  }
  // 8 threads with 200 lines each.
  EXPECT_EQ(lines, 1600u);
}

TEST(VLNLogShared, LogsIntoTheSupportFoldersLogsFolder) {
  VLNLog& log = VLNLog::shared();
  EXPECT_EQ(&log, &VLNLog::shared());
  // Made once per process, so only the folder's shape is checked.
  ASSERT_TRUE(log.currentFileURL());
  EXPECT_EQ(log.currentFileURL()->filename(), "breadcrumbs.log");
  EXPECT_TRUE(log.currentFileURL()->parent_path().string().ends_with("/Velinor/Studio/Logs"));
  EXPECT_EQ(log.queue().label(), "com.Ferrowind.VelinorMaster.VLNLog");
}

TEST(VLNLogCategoryText, OnlyTheFiveRawValuesMakeACategory) {
  // The text form counts here, not the enumerator name, so "export" matches and "exportCategory"
  // does not. Upper case and empty text are refused as well.
  EXPECT_EQ(app::logCategoryFromRawValue("export"), VLNLogCategory::exportCategory);
  EXPECT_EQ(app::logCategoryFromRawValue("ui"), VLNLogCategory::ui);
  EXPECT_EQ(app::logCategoryFromRawValue("UI"), std::nullopt);
  EXPECT_EQ(app::logCategoryFromRawValue("exportCategory"), std::nullopt);
  EXPECT_EQ(app::logCategoryFromRawValue(""), std::nullopt);
}
