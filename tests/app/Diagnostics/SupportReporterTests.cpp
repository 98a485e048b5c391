/*
 * Runs whole problem reports with a recording mail composer, a scripted alert presenter and a
 * reveal callback, then inspects what came out. The path under test gathers files into a staging
 * folder, zips that folder and offers the archive to mail; if mail is not available or does not
 * start, the archive is revealed and an alert names its path. Tests plant their files and queue
 * their alert answers before calling reportProblem, because gathering and alerting both happen
 * inside that call. The fixture's log, clock, composer and presenter are shared with the reporter
 * by pointer, so the tests read the results straight from them afterwards.
 */
#include "VelinorApp/Diagnostics/SupportReporter.hpp"

#include "VelinorApp/Diagnostics/MailComposer.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/core/ZipArchive.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using app::SupportReporter;
using diagnostics_test::fileText;
using diagnostics_test::writeText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// The two flags separate the two ways mail can fail: available is the answer before composing,
// starts the answer when composing is tried. A message is recorded after both checks can have
// passed, so performed stays empty when the start is refused.
struct RecordingComposer : app::MailComposer {
  bool available = true;
  bool starts = true;
  std::vector<app::MailMessage> performed;
  bool canPerform(const app::MailMessage&) override { return available; }
  // The completion callback is dropped without being called, so these tests cover the report up to
  // the hand-over to mail and nothing that depends on the mail result.
  bool perform(const app::MailMessage& message, std::function<void(int)>) override {
    if (!starts) return false;
    performed.push_back(message);
    return true;
  }
};

std::string entryText(const fs::path& archive, const std::string& name) {
  const auto bytes = platform::ZipArchive::readEntry(archive, name);
  return std::string(bytes.begin(), bytes.end());
}

struct ReporterFixture : diagnostics_test::LoggerFixture {
  ReporterFixture() : LoggerFixture("Europe/Berlin") {}
  RecordingComposer composer;
  platform::ScriptedPresenter presenter;
  std::vector<fs::path> revealed;
  bool revealWorks = true;

  // The environment holds pointers to fixture members and a callback that captures this, so a
  // reporter must not outlive its fixture. The tests use it as a temporary within one statement.
  // Passing an empty BuildInfo replaces the default 2.3 (47).
  SupportReporter reporter(app::BuildInfo build = {std::string("2.3"), std::string("47")}) {
    SupportReporter::Environment environment;
    environment.log = &log;
    environment.clock = &clock;
    environment.build = std::move(build);
    environment.supportAddress = "help@velinor.test";
    environment.composer = &composer;
    environment.reveal = [this](const fs::path& file) {
      revealed.push_back(file);
      return revealWorks;
    };
    environment.alerts = &presenter;
    return SupportReporter(std::move(environment));
  }

  // The age is set as a modification time counted back from the real file clock, not from the
  // fixture's manual clock. What the tests draw from it is the order of the reports, a larger
  // number being older.
  static void writeCrashReport(const std::string& name, int minutesOld) {
    const fs::path file = *app::crashReportsFolderURL() / name;
    writeText(file, "report " + name + "\n");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutesOld));
  }
};

// The sample time is 13:07:09 UTC, and Berlin is one hour ahead in March, hence 14-07-09 in the
// name.
constexpr const char* folderName = "Velinor-Diagnostics-2024-03-05_14-07-09";
constexpr const char* sessionLog = "log-since-launch.txt";

// Joins the versions with a comma and a space but puts nothing before the first, so the expected
// line can go straight on with ", SQLite".
std::string librariesLine() {
  std::string text;
  for (const auto& library : platform::SystemInfo::libraryVersions()) text += (text.empty() ? "" : ", ") + library;
  return text;
}

}  // namespace

TEST_F(ReporterFixture, GathersEverythingAndOpensTheMessage) {
  writeText(*app::logsFolderURL() / "breadcrumbs.log", "current line\n");
  writeText(*app::logsFolderURL() / "breadcrumbs.1.log", "older line\n");
  writeText(*app::supportFolderURL({}) / "diagnostic-context.txt", "snapshot\n");
  // Five genuine reports aged 50 down to 10 minutes. The archive is expected to hold the three
  // newest, c, d and e, and to leave out a and b.
  writeCrashReport("crash-a.txt", 50);
  writeCrashReport("crash-b.txt", 40);
  writeCrashReport("crash-c.txt", 30);
  writeCrashReport("crash-d.txt", 20);
  writeCrashReport("crash-e.txt", 10);
  // This file and the next are newer than the genuine reports, so a choice by age alone would let
  // them push out two of the three. Neither the .log ending nor the upper-case .TXT ending counts
  // as a crash report.
  writeCrashReport("newest-but-not-a-report.log", 1);
  writeCrashReport("upper-case.TXT", 1);
  log.log(app::VLNLogLevel::error, app::VLNLogCategory::exportCategory, "the sheet could not be printed");

  reporter().reportProblem();

  ASSERT_EQ(composer.performed.size(), 1u);
  const auto& message = composer.performed[0];
  EXPECT_THAT(message.recipients, ElementsAre("help@velinor.test"));
  EXPECT_EQ(message.subject, "Velinor Problem Report (Studio 2.3)");
  EXPECT_EQ(message.body,
            "Please describe what you were doing when the problem happened.\n\n"
            "A diagnostic report is attached (recent activity log, the data being worked on, and any crash "
            "report). It contains file paths but no personal information beyond that.\n\n"
            "\u2014 Velinor Studio 2.3 (47)\n");
  const fs::path archive = message.attachment;
  EXPECT_EQ(archive.filename(), std::string(folderName) + ".zip");
  const std::string dir = std::string(folderName) + "/";
  // All entries sit under one top folder, which has an entry of its own. The match is exact, so an
  // extra file fails the test just as a missing one does.
  EXPECT_THAT(platform::ZipArchive::entryNames(archive),
              UnorderedElementsAre(dir, dir + "system-info.txt", dir + sessionLog, dir + "breadcrumbs.log",
                                   dir + "breadcrumbs.1.log", dir + "diagnostic-context.txt", dir + "crash-c.txt",
                                   dir + "crash-d.txt", dir + "crash-e.txt"));
  const std::string facts = entryText(archive, dir + "system-info.txt");
  // The part before the processor line can be compared word for word, because the clock and build
  // are fixed and the rest is asked from the same SystemInfo calls. The later lines are checked
  // one at a time against the machine.
  EXPECT_EQ(facts.substr(0, facts.find("Processor: ")),
            "Velinor Diagnostic Report\n"
            "Generated: 2024-03-05 14:07:09\n"
            "Variant:   Studio\n"
            "App:       2.3 (47)\n"
            "Linux:     " + platform::SystemInfo::operatingSystemVersionString() + "\n"
            "Hardware:  " + platform::SystemInfo::hardwareModel() + "\n");
  // What Linux tells of the machine, read here from its own sources.
  std::string cpu;
  {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
      if (line.rfind("model name", 0) == 0) {
        // Steps over the colon and the blank after it, so "model name : X" yields X.
        cpu = line.substr(line.find(':') + 2);
        // The file repeats this line for each logical processor, and the first one is enough.
        break;
      }
  }
  // Some architectures have no model name line in /proc/cpuinfo. The test stops here in that case
  // instead of searching for an empty name.
  ASSERT_FALSE(cpu.empty());
  EXPECT_THAT(facts, HasSubstr("\nProcessor: " + cpu + " ("));
  EXPECT_THAT(facts, testing::ContainsRegex("\nMemory:    [0-9]+\\.[0-9] GiB\n"));
  std::string pretty;
  {
    std::ifstream release("/etc/os-release");
    // The prefix PRETTY_NAME=" is 13 characters long, and the closing quote makes 14 to take off.
    // PRETTY_NAME="Debian" has 20 characters, so 6 are read from position 13, giving Debian.
    for (std::string line; std::getline(release, line);)
      if (line.rfind("PRETTY_NAME=\"", 0) == 0) pretty = line.substr(13, line.size() - 14);
  }
  EXPECT_THAT(facts, HasSubstr("\nSystem:    " + pretty + "\n"));
  // sqlite3_libversion names the library in use at run time, so the expected text follows an
  // upgrade of SQLite without a change here.
  EXPECT_THAT(facts, HasSubstr("\nLibraries: " + librariesLine() + ", SQLite " + sqlite3_libversion() + ", CUPS "));
  EXPECT_THAT(facts, testing::ContainsRegex("ICU [0-9]+\\.[0-9]"));
  // The lines this run logged are in it, the error among them.
  EXPECT_THAT(entryText(archive, dir + sessionLog),
              testing::ContainsRegex("\\| ERROR \\| com\\.Ferrowind\\.VelinorMaster \\[export\\] \\| [^\n]*the sheet "
                                     "could not be printed\n"));
  EXPECT_EQ(entryText(archive, dir + "breadcrumbs.1.log"), "older line\n");
  EXPECT_EQ(entryText(archive, dir + "crash-e.txt"), "report crash-e.txt\n");
  // The staging folder stays beside the archive, for the mail program to read.
  EXPECT_TRUE(fs::is_directory(archive.parent_path() / folderName));
  EXPECT_THAT(loggedMessages(), ElementsAre("the sheet could not be printed", "SupportReporter: building problem report",
                                            "SupportReporter: opened compose-email with attachment"));
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST_F(ReporterFixture, WithNothingGatheredTheArchiveHoldsTheSystemFactsAlone) {
  // Neither version nor build is set here, and each falls back to unknown on its own, in the facts
  // as well as in the subject and body.
  reporter(app::BuildInfo{}).reportProblem();
  ASSERT_EQ(composer.performed.size(), 1u);
  const auto archive = composer.performed[0].attachment;
  EXPECT_THAT(platform::ZipArchive::entryNames(archive),
              UnorderedElementsAre(std::string(folderName) + "/", std::string(folderName) + "/system-info.txt",
                                   std::string(folderName) + "/" + sessionLog));
  EXPECT_THAT(entryText(archive, std::string(folderName) + "/system-info.txt"),
              HasSubstr("\nApp:       unknown (unknown)\n"));
  EXPECT_EQ(composer.performed[0].subject, "Velinor Problem Report (Studio unknown)");
  EXPECT_TRUE(composer.performed[0].body.ends_with("\u2014 Velinor Studio unknown (unknown)\n"));
}

TEST_F(ReporterFixture, WithoutMailTheArchiveIsRevealedAndTheUserToldWhereToSendIt) {
  // The answer is queued first because the alert comes up during reportProblem.
  presenter.answerAlert("OK");
  composer.available = false;
  reporter().reportProblem();
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0].filename(), std::string(folderName) + ".zip");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  const auto alert = presenter.alertsShown()[0];
  EXPECT_EQ(alert.messageText, "Email Not Available");
  EXPECT_EQ(alert.informativeText,
            "No email program is set up to take the message, so the report couldn't be attached automatically.\n\n"
            "The report has been saved as:\n" + revealed[0].string() +
                "\n\nPlease email it to:\nhelp@velinor.test");
  EXPECT_THAT(alert.shownButtons(), ElementsAre("OK"));
  // The line about the opened compose window is absent, since it belongs to a successful
  // hand-over.
  EXPECT_THAT(loggedMessages(), ElementsAre("SupportReporter: building problem report"));
  EXPECT_TRUE(presenter.unexpected().empty());
}

// Here canPerform says yes but perform returns false, which must lead to the same alert as having
// no mail at all. The failed reveal must not suppress that alert, because the path in its text is
// then how the user finds the report.
TEST_F(ReporterFixture, AMailProgramThatDoesNotStartAndARevealThatFailsGiveTheArchivesPath) {
  presenter.answerAlert("OK");
  composer.starts = false;
  revealWorks = false;
  reporter().reportProblem();
  // The callback records the path before it returns false, so a failed attempt is counted too.
  ASSERT_EQ(revealed.size(), 1u);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].informativeText,
            "No email program is set up to take the message, so the report couldn't be attached automatically.\n\n"
            "The report has been saved as:\n" + revealed[0].string() + "\n\nPlease email it to:\nhelp@velinor.test");
  EXPECT_TRUE(fs::is_regular_file(revealed[0]));
}

TEST_F(ReporterFixture, AStagingFolderThatCannotBeMadeEndsInCouldNotBuildReport) {
  // A plain file where the ProblemReports folder belongs makes creating anything beneath it fail.
  // Unlike taking away write permission, this also stops a root user.
  writeText(*app::supportFolderURL({}) / "ProblemReports", "x");
  presenter.answerAlert("OK");
  reporter().reportProblem();
  EXPECT_TRUE(composer.performed.empty());
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Could Not Build Report");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText,
            "Something went wrong gathering the diagnostic files. Please try again, or email help@velinor.test "
            "directly.");
  // The first message announces the report and the second tells of the failure, so index 1 is the
  // error in both the messages and the captured records.
  const auto messages = loggedMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_THAT(messages[1], HasSubstr("SupportReporter: could not create staging folder: "));
  EXPECT_EQ(capture.records()[1].level, platform::LogLevel::error);
  EXPECT_EQ(capture.records()[1].category, "app");
}

// The clock is not advanced between the reports, so both carry the same time stamp and the same
// archive name. Their parent folders must therefore differ, or the second report would overwrite
// an archive the mail program may still need.
TEST_F(ReporterFixture, TwoReportsInOneSecondEachGetTheirOwnPrivateFolder) {
  const fs::path breadcrumbs = *app::logsFolderURL() / "breadcrumbs.log";
  writeText(breadcrumbs, "before the first report\n");
  reporter().reportProblem();
  writeText(breadcrumbs, "before the second report\n");
  reporter().reportProblem();

  ASSERT_EQ(composer.performed.size(), 2u);
  const fs::path first = composer.performed[0].attachment;
  const fs::path second = composer.performed[1].attachment;
  EXPECT_EQ(first.filename(), second.filename());
  EXPECT_NE(first, second);
  const std::string entry = std::string(folderName) + "/breadcrumbs.log";
  // Reading the first archive after the second was built shows that it still holds the earlier
  // breadcrumbs.
  EXPECT_EQ(entryText(first, entry), "before the first report\n");
  EXPECT_EQ(entryText(second, entry), "before the second report\n");
  for (const auto& archive : {first, second}) {
    const fs::path parent = archive.parent_path();
    // Kept in the support folder, which a restart does not clear.
    EXPECT_EQ(parent.parent_path(), *app::supportFolderURL({"ProblemReports"}));
    EXPECT_TRUE(parent.filename().string().starts_with("Velinor-Diagnostics-"));
    struct stat info {};
    ASSERT_EQ(::stat(parent.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What remains, 0700, lets the owner alone
    // list or enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// Reports pile up in the support folder otherwise. The new one stays even
// when its own folder looks old to the clock.
TEST_F(ReporterFixture, ANewReportRemovesReportsOlderThanTwoWeeksButNeverItself) {
  using std::chrono::hours;
  // The file system stamps the new report's folder with real time, so to a clock 30 days ahead it
  // looks 30 days old, well past the limit of 14. An age check alone would delete the report just
  // made.
  clock.set(std::chrono::system_clock::now() + hours(24 * 30));
  const fs::path reports = *app::supportFolderURL({"ProblemReports"});
  const fs::path elsewhere = testsupport::temporaryHome() / "elsewhere";
  fs::create_directories(elsewhere);
  // The file clock and the system clock may count from different epochs, so the time is carried
  // over as an offset from now. For an age of 15 days and a clock 30 days ahead, the offset is
  // plus 15 days, and the folder's stamp lies in the real future.
  const auto aged = [&](const fs::path& path, hours age) {
    const auto when = clock.now() - age;
    fs::last_write_time(path, fs::file_time_type::clock::now() + (when - std::chrono::system_clock::now()));
  };
  struct Entry {
    const char* name;
    int days;
    bool link;
    bool kept;
  };
  // The 13 and 15 day rows close in on the two-week limit from both sides. The linked row has a
  // matching name and is old enough but is a symbolic link, and Other-Folder is old but lacks the
  // name prefix, so both must stay.
  const Entry entries[] = {
      {"Velinor-Diagnostics-15days", 15, false, false},
      {"Velinor-Diagnostics-400days", 400, false, false},
      {"Velinor-Diagnostics-13days", 13, false, true},
      {"Velinor-Diagnostics-linked", 40, true, true},
      {"Other-Folder", 40, false, true},
  };
  for (const auto& entry : entries) {
    const fs::path path = reports / entry.name;
    if (entry.link) {
      fs::create_directory_symlink(elsewhere, path);
      // The age goes on the link's target, so a cleanup that followed the link would find a folder
      // old enough to remove.
      aged(elsewhere, hours(24 * entry.days));
    } else {
      // The folder is given contents so that removing it has to be recursive.
      fs::create_directories(path / "Velinor-Diagnostics-2024-01-01_00-00-00");
      writeText(path / "Velinor-Diagnostics-2024-01-01_00-00-00.zip", "zip");
      // The age is set last, because creating entries inside a folder updates that folder's
      // modification time.
      aged(path, hours(24 * entry.days));
    }
  }
  reporter().reportProblem();
  ASSERT_EQ(composer.performed.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(composer.performed[0].attachment));
  // symlink_status looks at the link itself, whereas a plain exists on the path would answer for
  // its target.
  for (const auto& entry : entries)
    EXPECT_EQ(fs::exists(fs::symlink_status(reports / entry.name)), entry.kept) << entry.name;
  EXPECT_TRUE(fs::is_directory(elsewhere));
}

TEST_F(ReporterFixture, LinkedFilesAreNeverFollowed) {
  const fs::path secret = testsupport::temporaryHome() / "secret.txt";
  writeText(secret, "private key\n");
  // Both links carry names the reporter would otherwise collect, so their being links is what has
  // to keep them out.
  fs::create_symlink(secret, *app::logsFolderURL() / "breadcrumbs.log");
  fs::create_symlink(secret, *app::crashReportsFolderURL() / "crash-link.txt");
  // A directory can end in .txt as well. It must be passed over without stopping the genuine
  // report beside it from being gathered.
  fs::create_directories(*app::crashReportsFolderURL() / "folder.txt");
  writeCrashReport("crash-real.txt", 5);

  reporter().reportProblem();
  ASSERT_EQ(composer.performed.size(), 1u);
  const std::string dir = std::string(folderName) + "/";
  EXPECT_THAT(platform::ZipArchive::entryNames(composer.performed[0].attachment),
              UnorderedElementsAre(dir, dir + "system-info.txt", dir + sessionLog, dir + "crash-real.txt"));
}
