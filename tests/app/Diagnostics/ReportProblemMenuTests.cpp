#include "VelinorApp/Diagnostics/ui/ReportProblemMenuItem.hpp"

#include "VelinorApp/Diagnostics/BuildInfo.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/SupportReporter.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/core/ZipArchive.hpp"
#include "platform/ui/AlertDialog.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/support/SessionLog.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using diagnostics_test::EnvironmentGuard;
using diagnostics_test::writeText;
using ::testing::IsSupersetOf;

namespace {

// These folders replace PATH instead of extending it, so programs elsewhere are not found by name.
// That is why unzip is called by its absolute path below.
fs::path standIns(const char* folder) { return fs::path(VELINOR_FIXTURES_DIR) / "diagnostics" / folder; }

// A word is stored only when its NUL arrives: "a\0b\0" gives {a, b}, while "a\0b" gives {a} and
// drops the unfinished tail. Empty arguments are kept as empty words, and line breaks, as in the
// mail body, stay inside their word.
std::vector<std::string> nulSeparatedWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The application's window with Help ▸ Report a Problem… in its menus, the
// support folders filled, and the desktop replaced by recorders.
struct ReportProblemMenu : ::testing::Test {
  // One entry for each call that shows files, holding the URIs of that call. The outer size counts
  // calls, the inner size the files in one call.
  std::vector<std::vector<std::string>> shownItems;
  fs::path record = testsupport::temporaryHome() / "xdg-email-arguments";
  // Must stay below record: members are initialized in the order they are declared, and this one
  // reads record's path.
  EnvironmentGuard recordVariable{"VELINOR_TEST_MAIL_RECORD", record.string()};

  ReportProblemMenu() {
    // The first function answers true, as if the files had been shown; the second answers false
    // and starts no opener program.
    platform::Workspace::setSeams({[this](const std::vector<std::string>& uris) {
                                     shownItems.push_back(uris);
                                     return true;
                                   },
                                   [](const std::string&, const std::vector<std::string>&) { return false; }});
    writeText(*app::logsFolderURL() / "breadcrumbs.log", "2026-01-31 14:05:09.000 Z | INFO | app | started\n");
    writeText(*app::supportFolderURL({}) / "diagnostic-context.txt", "==== Diagnostic Context Snapshot ====\n");
    const char* names[] = {"crash-2026-01-01_10-00-00.txt", "crash-2026-01-02_10-00-00.txt",
                           "crash-2026-01-03_10-00-00.txt", "crash-2026-01-04_10-00-00.txt",
                           "crash-2026-01-05_10-00-00.txt"};
    for (int i = 0; i < 5; ++i) {
      const fs::path file = *app::crashReportsFolderURL() / names[i];
      writeText(file, "==== VelinorMaster Crash Report ====\n");
      // Gives the files distinct ages in the order of their names: i = 0 is ten hours old, i = 4
      // six hours. The three newest are therefore those of January 3, 4 and 5, whether they are
      // picked by name or by file time.
      fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
  }
  ~ReportProblemMenu() override {
    // The recorder captures this, and the presenters are locals of a test body that has already
    // ended, so both are let go before another test runs.
    platform::Workspace::resetSeams();
    platform::setDefaultPresenters(nullptr, nullptr);
  }

  void chooseReportAProblem(app::MainWindow& window) {
    // Installed twice on purpose: if the second call added another item handler, the tests that
    // count alerts and shown files would see two.
    app::installReportProblemItem(platform::MainMenu::shared());
    app::installReportProblemItem(platform::MainMenu::shared());
    QAction* item = platform::TestHarness::menuAction(window.menuBar(), {"Help", "Report a Problem\u2026"});
    // A failed ASSERT returns from this helper only; the test that called it carries on with its
    // own checks.
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    if (const char* keep = std::getenv("VELINOR_SCREENSHOTS")) {
      QMenu* help = window.menuBar()->findChild<QMenu*>("HelpMenu");
      ASSERT_NE(help, nullptr);
      // popup returns at once, unlike exec, so the menu can be waited for, pictured and hidden
      // again before the item is triggered.
      help->popup(window.mapToGlobal(QPoint(0, 0)));
      platform::TestHarness::waitUntil([&] { return help->isVisible(); });
      EXPECT_TRUE(platform::TestHarness::saveScreenshot(help, std::filesystem::path(keep) / "help-menu.png"));
      help->hide();
    }
    // Several callers look at the alert straight after this helper, so they count on the item's
    // handler having finished when trigger returns.
    item->trigger();
  }
};

}  // namespace

TEST_F(ReportProblemMenu, OpensTheMailProgramWithTheArchiveAttached) {
  // The mail path needs both xdg-email on PATH and a mailto handler. The case table further down
  // takes these away one at a time.
  EnvironmentGuard path("PATH", standIns("email-bin").string() + ":" + standIns("mime-bin").string());
  EnvironmentGuard handler("VELINOR_TEST_MAILTO_HANDLER", "thunderbird.desktop");
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  app::MainWindow window;
  // An error logged earlier in this run through the application's logger.
  app::VLNLog::shared().log(app::VLNLogLevel::error, app::VLNLogCategory::app,
                            "PrintQueue: the sheet could not be sent to Studio-P900");
  chooseReportAProblem(window);
  // The address is the last argument, so the record is complete once it ends with the address and
  // its NUL. Waiting only for the file to exist could read it half written. The NUL is built with
  // std::string(1, '\0') because a plain "\0" literal would add nothing.
  const std::string address = app::SupportReporter::supportAddress();
  ASSERT_TRUE(platform::TestHarness::waitUntil(
      [&] { return diagnostics_test::fileText(record).ends_with(address + std::string(1, '\0')); }));

  const auto words = nulSeparatedWords(diagnostics_test::fileText(record));
  // Three options with a value each, plus the address, make 2 + 2 + 2 + 1 = 7 words. The check has
  // to stop the test here because words[5] is read next.
  ASSERT_EQ(words.size(), 7u);
  const fs::path archive = words[5];
  // The expected archive path is taken from words[5] itself, so this comparison pins the other six
  // words; the archive is checked on its own below.
  EXPECT_EQ(words, (std::vector<std::string>{
                       "--subject", "Velinor Problem Report (Studio " + app::appVersionString() + ")", "--body",
                       "Please describe what you were doing when the problem happened.\n\n"
                       "A diagnostic report is attached (recent activity log, the data being worked on, and any "
                       "crash report). It contains file paths but no personal information beyond that.\n\n"
                       "\u2014 Velinor Studio " +
                           app::appVersionString() + " (" + app::appBuildString() + ")\n",
                       "--attach", archive.string(), address}));
  EXPECT_TRUE(archive.is_absolute());
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_TRUE(shownItems.empty());

  // unzip -t reads every entry and compares its checksum, and exits with 0 only if it found no
  // error.
  const auto test = platform::runProcess({"/usr/bin/unzip", {"-t", archive.string()}, {}, true, {}});
  EXPECT_EQ(test.exitStatus, 0) << test.standardOutput;
  // Entries sit in a folder named after the archive without its extension: for X.zip the facts are
  // in X/system-info.txt.
  const std::string dir = archive.stem().string() + "/";
  EXPECT_THAT(platform::ZipArchive::entryNames(archive),
              IsSupersetOf({dir + "system-info.txt", dir + "log-since-launch.txt", dir + "breadcrumbs.log",
                            dir + "diagnostic-context.txt", dir + "crash-2026-01-03_10-00-00.txt",
                            dir + "crash-2026-01-04_10-00-00.txt", dir + "crash-2026-01-05_10-00-00.txt"}));
  // IsSupersetOf lets further entries pass, so the count limits them to one beyond the seven
  // named. Packing the two oldest crash reports as well would give at least nine.
  EXPECT_EQ(platform::ZipArchive::entryNames(archive).size(), 8u);
  // Kept in the support folder, not in the temporary directory.
  EXPECT_EQ(archive.parent_path().parent_path(), *app::supportFolderURL({"ProblemReports"}));
  // Read back with unzip: the error line of this run and the machine's facts.
  auto unzipped = [&](const std::string& entry) {
    // With -p, unzip writes just the bytes of the entry to standard output, so the result can be
    // compared as the file's text.
    const auto read = platform::runProcess({"/usr/bin/unzip", {"-p", archive.string(), dir + entry}, {}, false, {}});
    EXPECT_EQ(read.exitStatus, 0) << entry;
    return read.standardOutput;
  };
  EXPECT_THAT(unzipped("log-since-launch.txt"),
              ::testing::HasSubstr("| ERROR | app | PrintQueue: the sheet could not be sent to Studio-P900\n"));
  const std::string facts = unzipped("system-info.txt");
  // The leading line break ties each fact to the start of a line.
  EXPECT_THAT(facts, ::testing::HasSubstr("\nProcessor: " + platform::SystemInfo::processorModel() + " ("));
  // The expected model above comes from the same SystemInfo call, so a report saying "unknown"
  // could match it; this rules that out.
  EXPECT_THAT(facts, ::testing::Not(::testing::HasSubstr("\nProcessor: unknown")));
  // Exactly one digit after a decimal point: "15.6 GiB" matches, "16 GiB" and "15,6 GiB" do not.
  EXPECT_THAT(facts, ::testing::ContainsRegex("\nMemory:    [0-9]+\\.[0-9] GiB\n"));
  EXPECT_THAT(facts, ::testing::HasSubstr("\nSystem:    " + platform::SystemInfo::operatingSystemName() + "\n"));
  EXPECT_THAT(facts, ::testing::HasSubstr("\nLibraries: Qt " + std::string(qVersion()) + ", ICU "));
  EXPECT_THAT(facts, ::testing::HasSubstr(", SQLite "));
  // tests/scripts/support_report_archive.sh checks this archive with the zip tools.
  if (const char* keep = std::getenv("VELINOR_DIAGNOSTICS_ARCHIVE_OUT")) fs::copy_file(archive, keep);
}

// xdg-email starts, but the mailto handler fails and xdg-email exits 4: the
// message was never shown. The window is not held while the program is
// watched; its failure brings the alert with the zip's path, as when there
// is no mail program. One that ends with 0 brings nothing.
TEST_F(ReportProblemMenu, AMailProgramThatFailsSoonGetsTheAlertWithThePath) {
  EnvironmentGuard path("PATH", standIns("email-bin").string() + ":" + standIns("mime-bin").string());
  EnvironmentGuard handler("VELINOR_TEST_MAILTO_HANDLER", "thunderbird.desktop");
  app::MainWindow window;
  for (const char* status : {"4", "0"}) {
    SCOPED_TRACE(std::string("exit ") + status);
    shownItems.clear();
    // Without this the second pass would find the record of the first and stop waiting at once.
    fs::remove(record);
    EnvironmentGuard exit("VELINOR_TEST_MAIL_STATUS", status);
    platform::ScriptedPresenter presenter;
    presenter.answerAlert("OK");
    platform::setDefaultPresenters(&presenter, &presenter);
    // The same line may already be in the log from the previous pass, so the check below looks for
    // one more than this count.
    const long opened = testsupport::sessionLogLinesWith("SupportReporter: opened compose-email with attachment");
    chooseReportAProblem(window);
    // The menu action is back before the mail program is heard from.
    EXPECT_TRUE(presenter.alertsShown().empty());
    EXPECT_TRUE(platform::TestHarness::waitUntil([&] {
      return testsupport::sessionLogLinesWith("SupportReporter: opened compose-email with attachment") == opened + 1;
    }));
    ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return fs::exists(record); }, std::chrono::seconds(10)));
    const auto words = nulSeparatedWords(diagnostics_test::fileText(record));
    ASSERT_EQ(words.size(), 7u);
    const fs::path archive = words[5];
    if (std::string(status) == "0") {
      // Here the timeout is the expected result: the full two seconds pass without an alert. The
      // checks after the continue are for the failing status only.
      EXPECT_FALSE(platform::TestHarness::waitUntil([&] { return !presenter.alertsShown().empty(); },
                                                    std::chrono::seconds(2)));
      EXPECT_TRUE(shownItems.empty());
      continue;
    }
    ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return !presenter.alertsShown().empty(); },
                                                 std::chrono::seconds(10)));
    ASSERT_EQ(presenter.alertsShown().size(), 1u);
    EXPECT_EQ(presenter.alertsShown()[0].messageText, "Email Not Available");
    EXPECT_EQ(presenter.alertsShown()[0].informativeText,
              "No email program is set up to take the message, so the report couldn't be attached "
              "automatically.\n\nThe report has been saved as:\n" + archive.string() + "\n\nPlease email it to:\n" +
                  app::SupportReporter::supportAddress());
    // One call with one file: the archive is also shown to the user, next to the alert that names
    // it.
    EXPECT_EQ(shownItems, (std::vector<std::vector<std::string>>{{"file://" + archive.string()}}));
    EXPECT_TRUE(fs::exists(archive));
    // Compared with 1 and not with an earlier count, so the log must not hold this line from
    // anything that ran before.
    EXPECT_TRUE(platform::TestHarness::waitUntil([] {
      return testsupport::sessionLogLinesWith(
                 "| ERROR | app | SupportReporter: the mail program exited with status 4 without opening the message") == 1;
    }));
  }
}

TEST_F(ReportProblemMenu, WithoutAWorkingMailProgramTheArchiveIsRevealed) {
  // what labels the failure output, and an empty handler makes the guard unset the variable
  // instead of setting it.
  struct Case {
    const char* what;
    std::string path;
    std::optional<std::string> handler;
  };
  // Each row breaks one condition and leaves the other in place, and all three must end in the
  // same alert and the same revealed file.
  const Case cases[] = {
      {"no mailto handler", standIns("email-bin").string() + ":" + standIns("mime-bin").string(), std::nullopt},
      {"xdg-email cannot start", standIns("broken-email-bin").string() + ":" + standIns("mime-bin").string(),
       "thunderbird.desktop"},
      {"no xdg-email", standIns("mime-bin").string(), "thunderbird.desktop"},
  };
  app::MainWindow window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The window and the recorder serve all three cases, so the list is emptied here; the
    // presenter and the environment are made anew in each pass.
    shownItems.clear();
    EnvironmentGuard path("PATH", c.path);
    EnvironmentGuard handler("VELINOR_TEST_MAILTO_HANDLER", c.handler);
    platform::ScriptedPresenter presenter;
    presenter.answerAlert("OK");
    platform::setDefaultPresenters(&presenter, &presenter);
    chooseReportAProblem(window);

    // Nothing is waited for: in these cases the failure has to be known while the menu action is
    // still running.
    ASSERT_EQ(presenter.alertsShown().size(), 1u);
    EXPECT_EQ(presenter.alertsShown()[0].messageText, "Email Not Available");
    EXPECT_TRUE(presenter.unexpected().empty());
    ASSERT_EQ(shownItems.size(), 1u);
    ASSERT_EQ(shownItems[0].size(), 1u);
    const std::string uri = shownItems[0][0];
    EXPECT_TRUE(uri.starts_with("file://" + app::supportFolderURL({"ProblemReports"})->string() + "/Velinor-Diagnostics-"))
        << uri;
    EXPECT_TRUE(uri.ends_with(".zip"));
    EXPECT_TRUE(fs::exists(uri.substr(7)));
    EXPECT_EQ(presenter.alertsShown()[0].informativeText,
              "No email program is set up to take the message, so the report couldn't be attached "
              "automatically.\n\nThe report has been saved as:\n" + shownItems[0][0].substr(7) +
                  "\n\nPlease email it to:\n" +
                  app::SupportReporter::supportAddress());
  }
  // Checked once after the loop: none of the three cases may have left a record of mail arguments.
  EXPECT_FALSE(fs::exists(record));
}

// No mail program, no file manager on the bus, and xdg-open starts but cannot
// open the folder: the opener is not waited for, so the report's alert claims
// no reveal and gives the report's path, and it stays the only alert when
// the opener fails; the failure is left in the log instead.
TEST_F(ReportProblemMenu, WhenNothingShowsTheReportItsOneAlertGivesThePath) {
  platform::Workspace::setSeams({[](const std::vector<std::string>&) { return false; }, platform::Workspace::runOpener});
  EnvironmentGuard path("PATH", standIns("mime-bin").string() + ":" + standIns("failing-opener-bin").string());
  const fs::path opened = testsupport::temporaryHome() / "opener-argument";
  EnvironmentGuard openerRecord("VELINOR_TEST_OPENER_RECORD", opened.string());
  platform::QtAlertPresenter alerts;
  platform::setDefaultPresenters(&alerts, nullptr);
  app::MainWindow window;
  window.show();
  std::vector<std::string> informative;
  // Kept in a variable because it is handed over twice: for the expected alert and later to catch
  // one that should not come. Each answered alert adds its text to informative, so the size of
  // that list is the number of alerts.
  auto answer = [&](QDialog* dialog) {
    auto* alert = qobject_cast<platform::AlertDialog*>(dialog);
    ASSERT_NE(alert, nullptr);
    informative.push_back(alert->findChild<QWidget*>("AlertInformative")->property("text").toString().toStdString());
    if (const char* keep = std::getenv("VELINOR_SCREENSHOTS"))
      platform::TestHarness::saveScreenshot(dialog, fs::path(keep) / "report-saved-as.png");
    // The click closes the alert; the menu action can return only after that.
    alert->button(0)->click();
  };
  // Has to be set up before the item is triggered, since the alert opens and is answered inside
  // that call.
  platform::TestHarness::answerNextDialog(answer);
  chooseReportAProblem(window);
  ASSERT_EQ(informative.size(), 1u);
  const std::string start =
      "No email program is set up to take the message, so the report couldn't be attached automatically.\n\n"
      "The report has been saved as:\n" + app::supportFolderURL({"ProblemReports"})->string() +
      "/Velinor-Diagnostics-";
  // rfind with position 0 tries the very start only, so it gives 0 when the text begins with start
  // and npos otherwise.
  EXPECT_EQ(informative[0].rfind(start, 0), 0u) << informative[0];
  // "saved as:\n" has ten characters, so at is the first character of the path, which runs to the
  // next line break: from "saved as:\n/r/a.zip\n\nPlease" the path is "/r/a.zip".
  const auto at = informative[0].find("saved as:\n") + 10;
  const fs::path zip = informative[0].substr(at, informative[0].find('\n', at) - at);
  EXPECT_TRUE(informative[0].ends_with("\n\nPlease email it to:\n" +
                                       app::SupportReporter::supportAddress()))
      << informative[0];
  EXPECT_EQ(zip.extension(), ".zip");
  // The opener ran on the report's folder and failed; no alert follows.
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return fs::exists(opened); }, std::chrono::seconds(10)));
  // The opener is given the folder that holds the report, not the zip.
  EXPECT_EQ(diagnostics_test::fileText(opened), "file://" + zip.parent_path().string() + "\n");
  // Watched as long as answerNextDialog watches, so it answers nothing later.
  platform::TestHarness::answerNextDialog(answer);
  // A passing run spends the whole 10.5 seconds here, because only a second alert ends the wait
  // early.
  EXPECT_FALSE(platform::TestHarness::waitUntil([&] { return informative.size() > 1; }, std::chrono::milliseconds(10500)))
      << "a second alert followed the report's: " << informative.back();
  EXPECT_TRUE(fs::exists(zip)) << zip;
  // The log line names the zip although the opener was given its folder, so the failure can be
  // matched to the report.
  EXPECT_EQ(testsupport::sessionLogLinesWith("[Workspace] xdg-open exited with status 3 and did not show " +
                                             zip.string() + " (the alert gave its path)"),
            1);
}

TEST_F(ReportProblemMenu, TheAlertTheUserSees) {
  // There is no xdg-email in this folder, so the item takes the alert path, while the file is
  // still shown through the fixture's recorder.
  EnvironmentGuard path("PATH", standIns("mime-bin").string());
  platform::QtAlertPresenter alerts;
  platform::setDefaultPresenters(&alerts, nullptr);
  app::MainWindow window;
  window.show();
  std::string message;
  bool pictured = false;
  // Uses the real alert dialog, not a scripted presenter, so its text is read from the widgets on
  // screen. The results go into locals and are checked after the menu action has returned.
  platform::TestHarness::answerNextDialog([&](QDialog* dialog) {
    auto* alert = qobject_cast<platform::AlertDialog*>(dialog);
    ASSERT_NE(alert, nullptr);
    message = alert->findChild<QWidget*>("AlertMessage")->property("text").toString().toStdString();
    // This picture is taken in every run, so a dialog that cannot be drawn fails the test; the
    // second copy is made only when a screenshot folder is set.
    pictured = platform::TestHarness::saveScreenshot(dialog, testsupport::temporaryHome() / "email-not-available.png");
    if (const char* keep = std::getenv("VELINOR_SCREENSHOTS"))
      platform::TestHarness::saveScreenshot(dialog, fs::path(keep) / "email-not-available.png");
    alert->button(0)->click();
  });
  chooseReportAProblem(window);
  EXPECT_EQ(message, "Email Not Available");
  EXPECT_TRUE(pictured);
  EXPECT_EQ(shownItems.size(), 1u);
}
