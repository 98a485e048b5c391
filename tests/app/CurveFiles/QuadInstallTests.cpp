/*
 * These tests run curve saving and installing against a small shell script that stands in for
 * QuadToneRIP's installer, inside a temporary home. The fixture points the process-wide driver
 * roots at that folder and hands the code under test a services struct whose alerts, panels,
 * notifications and desktop calls are recorded. A test first writes what the script should print,
 * then calls an install or save, then checks the returned value, the alert text, the recorded
 * arguments and the posted curve names. The last three tests need no installer: they feed names,
 * installer output and PPD text straight to the static helpers.
 */
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

#include "QuadTestSupport.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using app::QuadDataFile;
using Kind = app::QuadDataFile::CurveInstallOutcome::Kind;

namespace {

// Each request becomes one string, a verb and its target, so a test can compare what was opened
// and in what order with a plain vector. Every call returns true, so the code under test sees the
// desktop action as having worked.
class RecordingDesktop : public app::CurveFilesDesktop {
 public:
  bool revealFile(const fs::path& file) override { return record("reveal " + file.string()); }
  bool openPath(const fs::path& path) override { return record("open " + path.string()); }
  bool openURL(const std::string& url) override { return record("url " + url); }
  // Public because the tests read it directly, and SavePanel also pops an entry to undo one of its
  // own steps.
  std::vector<std::string> calls;

 private:
  bool record(std::string call) {
    calls.push_back(std::move(call));
    return true;
  }
};

// A QuadToneRIP root whose bin/quadinstall records its arguments, prints the
// output the test sets, and exits with the status the test sets.
class QuadInstall : public ::testing::Test {
 protected:
  // Builds the driver folder before any service is wired, since the installer script and the
  // quadtone folder must exist when a test starts.
  void SetUp() override {
    root = testsupport::temporaryHome() / "QTR";
    platform::createDirectories(root / "bin");
    platform::createDirectories(root / "quadtone");
    // The script looks for its output, status and sleep files each time it runs, so a test changes
    // its behaviour by writing files rather than a new script. Arguments are stored before the
    // optional sleep, each ended by a NUL byte, which keeps spaces and quotes inside an argument
    // intact. A missing output file prints nothing and a missing status file exits with 0.
    writeInstaller(
        "#!/bin/bash\n"
        "here=\"$(dirname \"$0\")/..\"\n"
        "printf '%s\\0' \"$@\" > \"$here/argv\"\n"
        "[ -f \"$here/sleep\" ] && sleep 20\n"
        "cat \"$here/output\" 2>/dev/null\n"
        "exit \"$(cat \"$here/status\" 2>/dev/null || echo 0)\"\n");
    // Starts from a copy of the current roots so that only the two folders these tests depend on
    // change. The setting is shared by the process, which is why TearDown resets it.
    auto roots = platform::DriverRoots::current();
    roots.quadToneRIP = root;
    roots.cupsPPDFolder = testsupport::fixturesDir() / "curvefiles" / "ppd";
    platform::DriverRoots::setCurrent(roots);
    // The services hold the addresses of fixture members, so those objects must stay at the same
    // place for the whole test. One presenter answers both alerts and panels.
    services.alerts = &presenter;
    services.panels = &presenter;
    services.notifications = &center;
    services.desktop = &desktop;
    // Collects the names of installed curves in posting order. The cast throws if the notification
    // carries anything but a std::string, so the payload type is checked along with the value.
    token = center.addObserver("com.Ferrowind.didInstallQuadCurve",
                               [this](const platform::Notification& n) { posted.push_back(std::any_cast<std::string>(n.object)); });
  }
  void TearDown() override { platform::DriverRoots::reset(); }

  // The mode is set after each write because the script has to be executable to be started, and a
  // newly written file need not be.
  void writeInstaller(const std::string& script) {
    platform::writeFileAtomically(root / "bin" / "quadinstall", script);
    ::chmod((root / "bin" / "quadinstall").c_str(), 0755);
  }
  // Replaces both files, so a status set by an earlier call in the same test does not leak into
  // the next run.
  void installerSays(const std::string& output, int status = 0) {
    platform::writeFileAtomically(root / "output", output);
    platform::writeFileAtomically(root / "status", std::to_string(status));
  }
  // Splits the recorded file at its NUL bytes. A word is stored only when its terminator is
  // reached; the script ends each argument with one, so the last argument is not lost and an empty
  // argument would still show up as an empty word.
  std::vector<std::string> argv() const {
    const auto text = platform::readFileText(root / "argv");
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
  // The size check does not stop the test, so an empty list is answered with a default alert;
  // calling back() on it would be undefined behaviour.
  platform::AlertRequest onlyAlert() const {
    EXPECT_EQ(presenter.alertsShown().size(), 1u);
    return presenter.alertsShown().empty() ? platform::AlertRequest{} : presenter.alertsShown().back();
  }
  // Four ramps of 256 values whose tops fall from 60000 for K to 45000 for Y in steps of 5000, so
  // swapped channels would not compare equal.
  static QuadDataFile kcmyDocument() { return curvefiles_test::parsed(curvefiles_test::quadText({"K", "C", "M", "Y"})); }

  fs::path root;
  platform::ScriptedPresenter presenter;
  platform::NotificationCenter center;
  RecordingDesktop desktop;
  app::CurveFilesServices services;
  platform::NotificationCenter::ObserverToken token;
  std::vector<std::string> posted;
};

// Contains a quote, a command substitution, a semicolon and spaces. If the name were pasted into a
// shell command it would be split or expanded, and the argument check would fail.
const std::string kPrinter = "Quad's $(x); b";

}  // namespace

// The run exits with 3 and still counts as installed, because the listing of the wanted curve
// decides, not the exit status. The script receives the printer name without its leading "Quad",
// as one unsplit argument. The curve "other" is listed too, but the illegal name line after it
// turns it into a skipped one in the alert.
TEST_F(QuadInstall, InstalledGivesOneArgumentAndTheInformationalAlert) {
  installerSays("Installing for 's $(x); b\n    Curve other\nIllegal curve name other\n    Curve warm\n", 3);
  EXPECT_TRUE(QuadDataFile::installCurve(kPrinter, "warm", services));
  EXPECT_EQ(argv(), std::vector<std::string>{"'s $(x); b"});
  const auto alert = onlyAlert();
  EXPECT_EQ(alert.style, platform::AlertStyle::informational);
  EXPECT_EQ(alert.messageText, "Installed “warm” for " + kPrinter);
  EXPECT_EQ(alert.informativeText,
            "It is now in the QuadToneRIP curve list for this printer.\n\nQuadToneRIP skipped these other curves in "
            "the folder:\nother");
}

TEST_F(QuadInstall, EachOutcomeShowsItsAlert) {
  struct Case {
    std::string output;
    std::string message;
    std::string info;
  };
  const std::string refused = "QuadToneRIP did not install “warm” for " + kPrinter;
  // In the first three rows the curve is listed and then followed by a complaint, which cancels
  // the listing. The "valid inks" row stops the whole run, so its title speaks of any curves
  // rather than of "warm", and its line is shown trimmed. The last two rows show that output of
  // nothing but blanks is treated like no output.
  const Case cases[] = {
      {"    Curve warm\nInks mismatch: K,C,M,Y vs K,C,M,Y,LC,LM\n", refused,
       "Inks mismatch in warm\nK,C,M,Y vs K,C,M,Y,LC,LM\n\nThe curve's inks don't match this printer's, so it can't "
       "print with them. Save the curve into the Quad folder of the printer it was made for."},
      {"    Curve warm\nIllegal curve name: warm\n", refused,
       "Illegal curve name: warm\n\nCurve names must be fewer than 40 characters, start with a letter, and only "
       "contain letters, numbers, underscores or dashes."},
      {"    Curve warm\nCouldn't read warm.quad\n", refused, "Couldn't read warm.quad"},
      {"    Curve warm\n  Could not find valid inks in old.quad \n", "QuadToneRIP did not install any curves for " + kPrinter,
       "Could not find valid inks in old.quad\n\nA .quad file in " + (testsupport::temporaryHome() / "QTR").string() +
           "/quadtone/" + kPrinter +
           " has a first line QuadToneRIP can't read. Move that file out of the folder, then save again."},
      {"    Curve cold\n", refused, "The installer did not list the curve. Its output ends with:\n    Curve cold\n"},
      {"", refused, "The installer did not list the curve, and it printed nothing."},
      {" \n\n", refused, "The installer did not list the curve, and it printed nothing."},
  };
  for (const auto& c : cases) {
    // Rebuilds the presenter at the same address, which empties its alert list while the pointers
    // held by the services keep working. Without this, onlyAlert would count the alerts of earlier
    // rows.
    presenter.~ScriptedPresenter();
    new (&presenter) platform::ScriptedPresenter();
    installerSays(c.output);
    EXPECT_FALSE(QuadDataFile::installCurve(kPrinter, "warm", services)) << c.output;
    const auto alert = onlyAlert();
    EXPECT_EQ(alert.messageText, c.message);
    EXPECT_EQ(alert.informativeText, c.info);
    EXPECT_EQ(alert.style, platform::AlertStyle::warning);
  }
  // Checked once after the loop: none of the seven rows may open a folder or a page.
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(QuadInstall, PermissionAndPPDProblemsSendTheUserElsewhere) {
  // A permission error in the output leads to manual instructions, and the printer's folder under
  // Profiles is opened, again named without "Quad".
  installerSays("cp: warm.quad: Operation not permitted\n");
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  auto alert = onlyAlert();
  EXPECT_EQ(alert.messageText, "Please install curves manually");
  EXPECT_EQ(alert.informativeText, "Run the P800.command file using the tranditional method from the " +
                                       (root / "Profiles").string() + "/P800 folderl");
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"open " + (root / "Profiles" / "P800").string()});

  // The answer has to be set before the install, because the alert is shown and answered inside
  // that call.
  presenter.answerAlert("OK");
  installerSays("ALERT! **** Printer Description File (PPD) not found\n");
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  // Two alerts have been shown by now, so the newest is taken directly; onlyAlert would fail here.
  alert = presenter.alertsShown().back();
  EXPECT_EQ(alert.messageText, "Printer Description File (PPD) has not been found for QuadP800");
  EXPECT_EQ(alert.shownButtons(), (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(desktop.calls.back(), "url https://www.quadtonerip.com/");
}

TEST_F(QuadInstall, ARunThatDoesNotFinishIsNeverInstalled) {
  // Past the timeout.
  installerSays("    Curve warm\n");
  // The script sleeps 20 seconds when this file exists, far beyond the 300 ms limit set next. The
  // sleep comes before the output is printed, so the listing of "warm" is never delivered in time.
  platform::writeFileAtomically(root / "sleep", "");
  services.installerTimeout = std::chrono::milliseconds(300);
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  EXPECT_EQ(onlyAlert().messageText, "QuadToneRIP did not install “warm” for QuadP800");
  EXPECT_TRUE(posted.empty());

  // Not startable.
  fs::remove(root / "bin" / "quadinstall");
  // With the script gone the process cannot start. The user is still told: this is the second
  // alert, after the one for the timeout.
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  EXPECT_EQ(presenter.alertsShown().size(), 2u);

  // Folder names that are not one entry never reach the installer.
  fs::remove(root / "argv");
  // The old argument record was just removed and this script writes it at once, without looking at
  // the sleep file. If any of the names below reached the installer, the record would reappear.
  writeInstaller("#!/bin/bash\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/../argv\"\n");
  // Besides empty, dot and slash names, the list holds "Quad" and "..Quad", which leave "" and
  // ".." once "Quad" is taken out.
  for (const std::string& printer : std::vector<std::string>{"", ".", "..", "a/b", "Quad", "..Quad"}) {
    EXPECT_FALSE(QuadDataFile::installCurve(printer, "warm", services)) << printer;
  }
  EXPECT_FALSE(fs::exists(root / "argv"));
}

TEST_F(QuadInstall, OutputThatIsNotUTF8ReadsAsLatin1AndTheTailCutsOnACharacter) {
  // A lone E9 byte is not valid UTF-8 but is é in Latin-1. The output is 705 characters: five in
  // the opening word and space, then 700 times é.
  std::string output = "caf\xE9 ";
  for (int i = 0; i < 700; ++i) output += "\xE9";
  installerSays(output);
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  const auto info = onlyAlert().informativeText;
  const std::string prefix = "The installer did not list the curve. Its output ends with:\n";
  // Has to stop the test on failure, because the later substr throws when the text is shorter than
  // the prefix.
  ASSERT_EQ(info.substr(0, prefix.size()), prefix);
  std::string expectedTail;
  // The expected tail is the last 600 characters, so the opening word and 100 of the é are cut
  // off. Each é takes two bytes in UTF-8, and the comparison would fail if the cut fell between
  // them.
  for (int i = 0; i < 600; ++i) expectedTail += "é";
  EXPECT_EQ(info.substr(prefix.size()), expectedTail);
}

TEST_F(QuadInstall, MissingDriverOffersTheDownloadPage) {
  platform::DriverRoots roots = platform::DriverRoots::current();
  // Only the driver folder is moved to a path that does not exist; the PPD folder keeps its
  // setting.
  roots.quadToneRIP = root / "absent";
  platform::DriverRoots::setCurrent(roots);
  // Cancel keeps the browser closed, which the empty desktop list confirms at the end.
  presenter.answerAlert("Cancel");
  EXPECT_FALSE(QuadDataFile::installCurve("QuadP800", "warm", services));
  EXPECT_EQ(onlyAlert().messageText, "QuadToneRIP has not been installed");
  EXPECT_EQ(onlyAlert().informativeText,
            "Please download and run the latest version of the QuadToneRIP istaller .pkg file.\n\nClick OK to go to "
            "the QuadToneRIP Downloads page and then download and run the .pkg file");
  EXPECT_TRUE(desktop.calls.empty());
}

TEST_F(QuadInstall, FolderSaveWritesInstallsAndPosts) {
  const fs::path folder = root / "quadtone" / kPrinter;
  // The printer's folder has to exist first, since saving does not create it; FolderSaveRefusals
  // covers what happens without it.
  platform::createDirectories(folder);
  installerSays("    Curve warm\n");
  auto document = kcmyDocument();
  const auto saved = document.save(*document.outputQuadCurveArray, "warm", folder, services);
  // Stops the test when nothing was saved, because the next line dereferences the optional.
  ASSERT_EQ(saved, folder / "warm.quad");
  EXPECT_EQ(QuadDataFile::read(*saved)->inputQuadCurveArray, document.inputQuadCurveArray);
  EXPECT_EQ(posted, std::vector<std::string>{"warm"});

  // Not installed: the file stays, nothing is posted.
  installerSays("nothing\n");
  // The result is empty although the file was written: a returned path means saved and installed,
  // not merely saved.
  EXPECT_EQ(document.save(*document.outputQuadCurveArray, "cool", folder, services), std::nullopt);
  EXPECT_TRUE(fs::exists(folder / "cool.quad"));
  // Still the single entry from "warm".
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(QuadInstall, FolderSaveRefusals) {
  // This folder is never created. The name and channel problems below are therefore reported
  // before any write is tried, otherwise they would show the write error instead.
  const fs::path folder = root / "quadtone" / "QuadP800";
  QuadDataFile empty;
  // A document without ink channels is refused silently, unlike the other refusals in this test.
  EXPECT_EQ(empty.save({}, "warm", folder, services), std::nullopt);
  EXPECT_TRUE(presenter.alertsShown().empty());

  auto document = kcmyDocument();
  // The curves are valid here, so the leading digit alone causes the refusal. The next save
  // reverses this, with a good name and no curves.
  EXPECT_EQ(document.save(*document.outputQuadCurveArray, "9warm", folder, services), std::nullopt);
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Invalid Curve Name");
  EXPECT_EQ(document.save({}, "warm", folder, services), std::nullopt);
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Curve Is Missing Channels");

  // The folder does not exist: the write fails.
  EXPECT_EQ(document.save(*document.outputQuadCurveArray, "warm", folder, services), std::nullopt);
  const auto alert = presenter.alertsShown().back();
  EXPECT_EQ(alert.messageText, "Could Not Write Curve");
  EXPECT_EQ(alert.style, platform::AlertStyle::critical);
  const std::string advice =
      "\n\nIf this is a permissions error, check that you may write to this folder, or save the curve manually into:\n" +
      folder.string();
  // Only the end of the message is compared, so whatever stands before the advice is left open.
  EXPECT_EQ(alert.informativeText.substr(alert.informativeText.size() - advice.size()), advice);
  EXPECT_TRUE(posted.empty());
}

TEST_F(QuadInstall, SavePanel) {
  auto document = kcmyDocument();
  // std::get throws if the document yields a problem instead of text, so the rest of the test can
  // rely on having a valid file text.
  const std::string text = std::get<app::QuadText>(document.makeQuadText(*document.outputQuadCurveArray)).text;
  std::vector<fs::path> saved;
  document.onQuadSaved = [&](const fs::path& file) { saved.push_back(file); };

  // Outside quadtone, with autoInstall: written, shown, not installed.
  document.autoInstall = true;
  // Both ".quad" endings have to be left out of the name check, since a dot inside a curve name is
  // refused further down. The file is still written under the exact name the panel returned.
  const fs::path elsewhere = testsupport::temporaryHome() / "a.quad.quad";
  presenter.answerPanel({elsewhere});
  document.presentSavePanel(text, std::nullopt, services);
  // No name was passed, so the panel falls back to a suggested one. It opens in the quadtone
  // folder because automatic installing is on and that folder exists.
  const auto panel = presenter.panelsShown().back();
  EXPECT_EQ(panel.suggestedName, "curve_name");
  EXPECT_EQ(panel.allowedTypes, std::vector<std::string>{"quad"});
  EXPECT_TRUE(panel.canCreateDirectories);
  EXPECT_EQ(panel.message, "Name must be < 40 characters, Use only letters, numbers, underscores or dashes.");
  EXPECT_EQ(panel.startFolder, root / "quadtone");
  EXPECT_EQ(platform::readFileText(elsewhere), text);
  EXPECT_EQ(saved, std::vector<fs::path>{elsewhere});
  EXPECT_EQ(desktop.calls, std::vector<std::string>{"reveal " + elsewhere.string()});
  // The missing argument record proves that the installer was not run at all, rather than run and
  // refused.
  EXPECT_FALSE(fs::exists(root / "argv"));
  // Saved, not installed, and said so with why.
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Curve Saved, Not Installed");
  EXPECT_EQ(presenter.alertsShown().back().informativeText,
            "a.quad.quad was saved in " + elsewhere.parent_path().string() +
                ", but not installed into QuadToneRIP: only a curve saved into a printer's folder in " +
                (root / "quadtone").string() + " is installed.");
  // Without QuadToneRIP the panel opens where it likes; the curve is saved
  // all the same.
  fs::rename(root / "quadtone", root / "away");
  presenter.answerPanel({elsewhere});
  document.presentSavePanel(text, std::nullopt, services);
  EXPECT_FALSE(presenter.panelsShown().back().startFolder.has_value());
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown().back().informativeText,
            "a.quad.quad was saved in " + elsewhere.parent_path().string() +
                ", but not installed into QuadToneRIP: this computer has no QuadToneRIP curves folder (" +
                (root / "quadtone").string() +
                "). Install QuadToneRIP, then save the curve into its printer's folder there.");
  // Puts the folder back and drops the second save's entries, leaving one saved file and one
  // desktop call for the counts that follow.
  fs::rename(root / "away", root / "quadtone");
  saved.pop_back();
  desktop.calls.pop_back();

  // Into a printer's folder: installed and posted.
  platform::createDirectories(root / "quadtone" / "QuadP800");
  installerSays("    Curve warm\n");
  // The chosen path decides whether to install: this one lies in a printer's folder below
  // quadtone. The installer argument checked below comes from that folder's name, so QuadP800
  // gives P800.
  presenter.answerPanel({root / "quadtone" / "QuadP800" / "warm.quad"});
  document.presentSavePanel(text, "warm", services);
  EXPECT_EQ(posted, std::vector<std::string>{"warm"});
  EXPECT_EQ(argv(), std::vector<std::string>{"P800"});

  // autoInstall off: saved and shown, never installed.
  document.autoInstall = false;
  presenter.answerPanel({root / "quadtone" / "QuadP800" / "cool.quad"});
  document.presentSavePanel(text, "cool", services);
  // With automatic installing off the panel gets no start folder, even though the quadtone folder
  // exists.
  EXPECT_FALSE(presenter.panelsShown().back().startFolder.has_value());
  EXPECT_EQ(posted.size(), 1u);
  // One save outside quadtone plus "warm" and "cool" make three; the callback runs whether or not
  // the curve is installed.
  EXPECT_EQ(saved.size(), 3u);

  // Bad names write nothing.
  for (const std::string& name : std::vector<std::string>{"9lives.quad", "two words.quad", "dot.ted.quad", std::string(40, 'a') + ".quad"}) {
    presenter.answerPanel({testsupport::temporaryHome() / name});
    document.presentSavePanel(text, std::nullopt, services);
    EXPECT_EQ(presenter.alertsShown().back().messageText, "Error Saving Quad File");
    EXPECT_FALSE(fs::exists(testsupport::temporaryHome() / name)) << name;
  }
  // Closing the panel must not report a save, so the count stays at three, as it also did for the
  // refused names.
  presenter.cancelPanel();
  document.presentSavePanel(text, std::nullopt, services);
  EXPECT_EQ(saved.size(), 3u);
}

TEST(QuadInstallRules, CurveNames) {
  // 39 characters is the longest name allowed.
  EXPECT_TRUE(QuadDataFile::isValidCurveName(std::string(39, 'a')));
  EXPECT_FALSE(QuadDataFile::isValidCurveName(std::string(40, 'a')));
  EXPECT_TRUE(QuadDataFile::isValidCurveName("a_b-9"));
  // An underscore may appear inside a name but not start it, and a letter outside ASCII is refused
  // as well.
  for (const std::string& bad : std::vector<std::string>{"", "9a", "a b", "a.b", "_a", "é"}) EXPECT_FALSE(QuadDataFile::isValidCurveName(bad)) << bad;
}

TEST(QuadInstallRules, OutcomesFromOutput) {
  // Other curves listed after the wanted one do not matter.
  EXPECT_EQ(QuadDataFile::installOutcome("warm", "    Curve warm\n    Curve cold\n").kind, Kind::installed);
  // Names are compared exactly: the trailing space makes this a different name, so "warm" counts
  // as not listed.
  EXPECT_EQ(QuadDataFile::installOutcome("warm", "    Curve warm \n").kind, Kind::notListed);
  // A line about unreadable inks outweighs an earlier listing, and its leading tab is removed from
  // the detail.
  const auto stopped = QuadDataFile::installOutcome("warm", "    Curve warm\n\tCould not find valid inks x\n");
  EXPECT_EQ(stopped, (QuadDataFile::CurveInstallOutcome{Kind::stopped, "Could not find valid inks x"}));
  // A complaint belongs to the curve named just before it. Here "a" moves from the listed curves
  // to the mismatches, while "b" stays listed.
  const auto report = QuadDataFile::installerReport({"    Curve a", "Inks mismatch: one", "    Curve b"});
  EXPECT_EQ(report.mismatches, std::vector<std::string>{"Inks mismatch in a\none\n"});
  EXPECT_EQ(report.listed, std::vector<std::string>{"b"});
}

TEST(QuadInstallRules, PrinterInkLists) {
  // This test does not use the fixture, so it sets the shared PPD folder itself and resets it once
  // the lookups by queue name are done.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = testsupport::fixturesDir() / "curvefiles" / "ppd";
  platform::DriverRoots::setCurrent(roots);
  EXPECT_EQ(QuadDataFile::readPrinterPPD("QuadP800"),
            (std::vector<std::string>{"K", "C", "M", "Y", "LC", "LM", "LK"}));
  EXPECT_EQ(QuadDataFile::readPrinterPPD("ThreeInks"), std::nullopt);
  EXPECT_EQ(QuadDataFile::readPrinterPPD("Gutenprint-P800"),
            (std::vector<std::string>{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}));
  EXPECT_EQ(QuadDataFile::readPrinterPPD("Missing"), std::nullopt);
  // Queue names that would step out of the folder or into another one are refused, even where the
  // path would lead back to an existing PPD. The last name needs its explicit length of 9, as the
  // string would otherwise end at the embedded NUL.
  for (const std::string& queue : std::vector<std::string>{"../ppd/QuadP800", "ppd/QuadP800", "..", std::string("Quad\0P800", 9)})
    EXPECT_EQ(QuadDataFile::readPrinterPPD(queue), std::nullopt) << queue;
  platform::DriverRoots::reset();

  // Windows line ends, a blank line and mixed spaces and tabs are accepted. The first ink line
  // wins, so the result is the four inks of CMYK and not those of PhotoCMYK.
  EXPECT_EQ(QuadDataFile::inkListFromPPD("*PPD-Adobe: \"4.3\"\r\n\r\n*%Inks \tCMYK \r\n*%Inks PhotoCMYK\n"),
            (std::vector<std::string>{"K", "C", "M", "Y"}));
  EXPECT_EQ(QuadDataFile::inkListFromPPD("*%Inks PhotoCMYK8"),
            (std::vector<std::string>{"MK", "C", "M", "Y", "R", "B", "PK", "GL"}));
  // An empty entry between two commas rejects the whole list instead of being skipped.
  EXPECT_EQ(QuadDataFile::inkListFromPPD("*%Inks K,C,,M,Y"), std::nullopt);
  EXPECT_EQ(QuadDataFile::inkListFromPPD("*%Inks K,C,M,Y,LC,LM,LK,LLK,OR,GR,V"), std::nullopt);
  EXPECT_EQ(QuadDataFile::inkListFromPPD("*PPD-Adobe"), std::nullopt);

  const std::vector<std::string> eight{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"};
  auto ten = eight;
  ten.insert(ten.end(), {"OR", "GR"});
  // The order of the arguments matters: the longer list may come first, with OR and GR as extras,
  // but not second.
  EXPECT_TRUE(QuadDataFile::matchesPrinterInks(ten, eight));
  EXPECT_FALSE(QuadDataFile::matchesPrinterInks(eight, ten));
  EXPECT_TRUE(QuadDataFile::matchesPrinterInks(eight, eight));
}
