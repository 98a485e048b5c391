/*
 * Exercises the parts that touch the machine itself: logging, facts about the process and system,
 * and ZIP archives. Log records are observed through a capture callback, trace lines through a
 * sink or the session log, and the standard error fallback through a redirected descriptor. These
 * hooks are process-wide, so each test puts them back before it ends. The archive tests write real
 * files under the temporary home and read them back through ZipArchive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/ZipArchive.hpp"
#include "tests/support/SessionLog.hpp"
#include "tests/support/TemporaryHome.hpp"

using namespace std::chrono_literals;

TEST(SystemLog, RecordsCarrySubsystemCategoryAndLevel) {
  std::vector<platform::LogRecord> records;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) { records.push_back(record); });
  platform::SystemLog log("com.Ferrowind.VelinorMaster", "export");
  log.info("renderFinalSheet: 10x10");
  // The message must be treated as text: used as a printf format, %s would read and %n would write
  // through arguments that were never passed.
  log.error("with %s and %n inside");
  // The callback holds the local vector by reference, so it is removed before that vector goes out
  // of scope.
  platform::SystemLog::captureForTesting({});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].subsystem, "com.Ferrowind.VelinorMaster");
  EXPECT_EQ(records[0].category, "export");
  EXPECT_EQ(records[0].level, platform::LogLevel::info);
  EXPECT_EQ(records[1].message, "with %s and %n inside");
}

TEST(SystemLog, WritingToTheRealSinkNeverFails) {
  // Whatever this machine has (journal, syslog or neither), a line with
  // format characters and bytes that are not UTF-8 goes through.
  platform::SystemLog log("com.Ferrowind.VelinorMaster", "app");
  log.fault("%s%s%n \xFF");
  platform::traceLine("[PrintQueue] trace line");
}

// Trace lines never reach standard output: without a sink the session keeps
// them, with one (the application's log) the sink takes each whole line.
TEST(SystemLog, TraceLinesGoToTheLogNotStandardOutput) {
  const std::string line = "[PrintQueue] job 7 delivered \xE2\x80\x94 memory footprint 12.5 MB";
  // Counted beforehand because the session log may already hold this line from earlier in the run.
  const long before = testsupport::sessionLogLinesWith("| TRACE | - | " + line);
  testing::internal::CaptureStdout();
  platform::traceLine(line);
  std::vector<std::string> sunk;
  platform::setTraceSink([&](std::string_view traced) { sunk.emplace_back(traced); });
  platform::traceLine(line);
  // Removing the sink here matters because it refers to the local sunk.
  platform::setTraceSink({});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Two lines were traced, but the second went to the sink instead, so the count rises by one and
  // not by two.
  EXPECT_EQ(testsupport::sessionLogLinesWith("| TRACE | - | " + line), before + 1);
  EXPECT_EQ(sunk, std::vector<std::string>{line});
}

TEST(SystemLog, StandardErrorTakesOnlyErrorsAndFaults) {
  // The fallback where neither the journal nor syslog can be reached.
  if (::access("/run/systemd/journal/socket", F_OK) == 0 || ::access("/dev/log", F_OK) == 0) {
    // With a system log present the lines would go there, and nothing would arrive on standard
    // error to compare.
    GTEST_SKIP() << "this machine has a system log";
  }
  const auto file = testsupport::temporaryHome() / "stderr.txt";
  // Text still buffered for the old standard error would otherwise end up in the file.
  std::fflush(stderr);
  // Keeps the real standard error so that it can be put back once the five lines are written.
  const int saved = ::dup(STDERR_FILENO);
  const int sink = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  ::dup2(sink, STDERR_FILENO);
  ::close(sink);
  platform::SystemLog log("com.Ferrowind.VelinorMaster", "measurement");
  log.debug("Finding Data Format Index");
  log.info("All Measured CIELab: []");
  log.notice("a notice");
  log.error("an error");
  log.fault("a fault");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  // Debug, info and notice leave no trace here; an exact comparison also catches an extra line.
  EXPECT_EQ(platform::readFileText(file),
            "com.Ferrowind.VelinorMaster [measurement] error: an error\n"
            "com.Ferrowind.VelinorMaster [measurement] fault: a fault\n");
}

TEST(SystemInfo, FactsAboutThisProcessAndMachine) {
  const auto started = platform::SystemInfo::processStartTime();
  // The second of slack allows for a start time that is rounded.
  EXPECT_LE(started, std::chrono::system_clock::now() + 1s);
  // A time counted from the wrong starting point, such as boot instead of the epoch, would fall
  // far outside one day.
  EXPECT_GT(started, std::chrono::system_clock::now() - 24h);
  EXPECT_FALSE(platform::SystemInfo::hardwareModel().empty());
  const auto version = platform::SystemInfo::operatingSystemVersion();
  EXPECT_GT(version.major, 0);
  EXPECT_EQ(platform::SystemInfo::operatingSystemVersionString(),
            std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch));
  EXPECT_GE(platform::SystemInfo::activeProcessorCount(), 1);
  // Touching 64 MiB raises the footprint by about that much.
  const auto before = platform::SystemInfo::physicalFootprint();
  // Filling with 1 writes to each page, which makes the memory resident; merely reserved memory
  // need not count.
  std::vector<char> block(64 << 20, 1);
  const auto after = platform::SystemInfo::physicalFootprint();
  // Asks for 48 of the 64 MiB, leaving room for other memory that is released between the two
  // readings.
  EXPECT_GT(after, before + (48u << 20));
  EXPECT_FALSE(platform::SystemInfo::operatingSystemName().empty());
}

TEST(ZipArchive, ZipsAFolderUnderItsOwnName) {
  const auto staging = testsupport::temporaryHome() / "Velinor-Diagnostics-2026-01-31_14-05-09";
  platform::createDirectories(staging / "sub");
  platform::writeFileAtomically(staging / "system-info.txt", std::string_view("Velinor Diagnostic Report\n"));
  platform::writeFileAtomically(staging / "sub" / ".hidden", std::string_view("h"));
  const auto archive = testsupport::temporaryHome() / "Velinor-Diagnostics-2026-01-31_14-05-09.zip";
  // An archive already at the target must be replaced; adding to it would fail on these bytes or
  // leave extra entries.
  platform::writeFileAtomically(archive, std::string_view("an older archive"));
  platform::ZipArchive::zipFolder(staging, archive);
  // Entries are in name order, with folders ending in a slash and coming before their contents.
  // "sub/" precedes "system-info.txt" since u sorts before y, and the hidden file is included.
  EXPECT_EQ(platform::ZipArchive::entryNames(archive),
            (std::vector<std::string>{"Velinor-Diagnostics-2026-01-31_14-05-09/",
                                      "Velinor-Diagnostics-2026-01-31_14-05-09/sub/",
                                      "Velinor-Diagnostics-2026-01-31_14-05-09/sub/.hidden",
                                      "Velinor-Diagnostics-2026-01-31_14-05-09/system-info.txt"}));
  const auto text = platform::ZipArchive::readEntry(archive, "Velinor-Diagnostics-2026-01-31_14-05-09/system-info.txt");
  EXPECT_EQ(std::string(text.begin(), text.end()), "Velinor Diagnostic Report\n");
  // The system's own unzip reads it.
  platform::ProcessRequest check;
  check.executable = "/usr/bin/unzip";
  check.arguments = {"-tq", archive.string()};
  if (access("/usr/bin/unzip", X_OK) == 0) {
    // unzip -t checks the stored checksum of each entry and exits with 0 when they all agree.
    EXPECT_EQ(platform::runProcess(check).exitStatus, 0);
  }
}

TEST(ZipArchive, ErrorsAreClear) {
  const auto home = testsupport::temporaryHome();
  EXPECT_THROW(platform::ZipArchive::zipFolder(home / "missing", home / "a.zip"), platform::FileError);
  EXPECT_THROW(platform::ZipArchive::entryNames(home / "missing.zip"), platform::FileError);
  platform::writeFileAtomically(home / "bad.zip", std::string_view("not a zip at all"));
  // The file can be read but its content is no archive, so the general Error is expected here, not
  // necessarily a FileError.
  EXPECT_THROW(platform::ZipArchive::entryNames(home / "bad.zip"), platform::Error);
  platform::createDirectories(home / "empty");
  // Passing false leaves out the folder's own entry, so an empty folder gives an archive with no
  // entries at all.
  platform::ZipArchive::zipFolder(home / "empty", home / "empty.zip", false);
  EXPECT_TRUE(platform::ZipArchive::entryNames(home / "empty.zip").empty());
  EXPECT_THROW(platform::ZipArchive::readEntry(home / "empty.zip", "x"), platform::Error);

  // 64 MiB and one byte of zeros deflate to a few kilobytes, and are not inflated.
  platform::createDirectories(home / "bomb");
  platform::writeFileAtomically(home / "bomb" / "zeros", std::string_view());
  // Growing an empty file fills it with zeros, without building 64 MiB in memory. The extra byte
  // puts it just past the default limit of 67108864.
  std::filesystem::resize_file(home / "bomb" / "zeros", platform::ZipArchive::defaultMaximumEntryBytes + 1);
  platform::ZipArchive::zipFolder(home / "bomb", home / "bomb.zip", false);
  EXPECT_LT(std::filesystem::file_size(home / "bomb.zip"), 1u << 20);
  try {
    platform::ZipArchive::readEntry(home / "bomb.zip", "zeros");
    ADD_FAILURE() << "the whole entry was inflated";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "The archive “bomb.zip” couldn’t be read: its entry “zeros” inflates to more than 67108864 bytes.");
  }
  // With the limit raised to 128 MiB the same entry reads in full, which shows that its size alone
  // caused the refusal.
  EXPECT_EQ(platform::ZipArchive::readEntry(home / "bomb.zip", "zeros", 1u << 27).size(),
            platform::ZipArchive::defaultMaximumEntryBytes + 1);
}
