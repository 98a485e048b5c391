#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"

#include "VelinorApp/SorvaneRIP/SorvaneRIPSetupModel.hpp"

#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/ui/AlertDialog.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/app/Printers/ui/SetupFormWhole.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TestHarness;
using testsupport::SorvaneDriverTree;

// Records a failure with the widget's name and still returns the pointer. It uses EXPECT because
// ASSERT cannot be used in a function that returns a value.
template <class W>
W* find(QWidget* root, const char* name) {
  auto* widget = root->findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

std::string text(QWidget* root, const char* name) { return find<QLabel>(root, name)->text().toStdString(); }

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Records each administrator request; answers with a cancel or runs it.
class Runner : public platform::AdministratorRunner {
 public:
  // Called just before the process starts and skipped on a cancel, so a test can change the driver
  // tree between the request and its run.
  std::function<void()> beforeRun;
  bool cancel = false;
  // Holds the arguments without the executable, one entry per request, cancelled ones included.
  std::vector<std::vector<std::string>> arguments;

  platform::AdministratorOutcome run(const platform::ProcessRequest& request, const std::string&) override {
    {
      // The lock covers only the recording, so calls() can be read while a slow process is still
      // running.
      std::lock_guard lock(mutex_);
      arguments.push_back(request.arguments);
    }
    platform::AdministratorOutcome outcome;
    if (cancel) {
      outcome.cancelled = true;
      outcome.exitStatus = 126;
      return outcome;
    }
    if (beforeRun) beforeRun();
    const auto result = platform::runProcess(request);
    outcome.exitStatus = result.exitStatus;
    // Standard output comes first and the error text after it, whatever order the process wrote
    // them in.
    outcome.standardOutput = result.standardOutput + result.standardError;
    return outcome;
  }
  // Returns a copy made under the lock, so a test can walk it while another request is being
  // recorded.
  std::vector<std::vector<std::string>> calls() {
    std::lock_guard lock(mutex_);
    return arguments;
  }

 private:
  std::mutex mutex_;
};

class SorvaneRIPSetupWindowTest : public ::testing::Test {
 protected:
  testsupport::CupsRig rig;
  SorvaneDriverTree tree;
  Runner runner;
  platform::ScriptedPresenter presenter;
  std::vector<std::string> revealed;
  SorvaneRIPInstallerUtilityViewController* window = nullptr;

  void SetUp() override {
    // Starts from the current roots and replaces only the PPD folder, which then points into the
    // rig's server root.
    platform::DriverRoots roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    tree.setPPDForCreate(fs::path(VELINOR_FIXTURES_DIR) / "print/ppd/sorvanerip-p900.ppd");
    SorvaneRIPPrinterListing::Tools tools;
    // Offers a single USB device. Its serial X4AB012345 is what the connection popup later
    // shortens to "…2345", and its uri is what the create call must carry unchanged.
    tools.lpinfo = tree.standInLpinfo(
        "Device: uri = usb://EPSON/SC-P900%20Series?serial=X4AB012345\n        class = direct\n"
        "        info = EPSON SC-P900 Series\n        device-id = MFG:EPSON;MDL:SC-P900 Series;\n");
    SorvaneRIPSetupModel::setListingTools(tools);
    // The setters take the address of fixture members, so TearDown has to reset them before the
    // fixture goes away.
    SorvaneRIPInstallation::setAdministratorRunner(&runner);
    // Files made by the test belong to the user who runs it, so the expected owner becomes that
    // user's id until TearDown sets it to 0 again.
    SorvaneRIPInstallation::setTrustedOwner(::geteuid());
    platform::setDefaultPresenters(&presenter, &presenter);
    // Both seams note what would have been opened and report success. The first keeps the URIs,
    // the second only the last argument of the command, or an empty string if there is none.
    platform::Workspace::setSeams({[this](const std::vector<std::string>& uris) {
                                     revealed.insert(revealed.end(), uris.begin(), uris.end());
                                     return true;
                                   },
                                   [this](const std::string&, const std::vector<std::string>& arguments) {
                                     revealed.push_back(arguments.empty() ? "" : arguments.back());
                                     return true;
                                   }});
    SorvaneRIPPrinterSetupLauncher::registerScene();
    window = SorvaneRIPPrinterSetupLauncher::showPrinterSetup();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(settled());
  }

  // Runs after a failed SetUp too, hence the null check. The window goes first, while the
  // presenters, runner and seams it may call are still in place.
  void TearDown() override {
    // Deletes the top-level widget, which takes the controller inside it along.
    if (window) delete window->window();
    platform::Workspace::resetSeams();
    platform::setDefaultPresenters(nullptr, nullptr);
    SorvaneRIPInstallation::setAdministratorRunner(nullptr);
    SorvaneRIPInstallation::setTrustedOwner(0);
    SorvaneRIPSetupModel::resetListingTools();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(presenter.unexpected().empty()) << presenter.unexpected().front();
  }

  // Idle means neither working nor searching for printers. Gives false if that takes more than 30
  // seconds.
  bool settled() {
    return TestHarness::waitUntil([&] { return !window->isBusy() && !window->isSearching(); }, std::chrono::seconds(30));
  }
  // Gives an empty string before the first alert, so it can be polled from the start.
  std::string lastAlert() const {
    const auto shown = presenter.alertsShown();
    return shown.empty() ? std::string() : shown.back().messageText;
  }
  std::string log() { return find<QPlainTextEdit>(window, "logView")->toPlainText().toStdString(); }
  // Refuses to click a disabled button, which would do nothing and let the test pass or hang later
  // for the wrong reason. The wait afterwards covers work already under way; a result that arrives
  // later needs its own waitUntil.
  void click(const char* button) {
    auto* target = find<QPushButton>(window, button);
    ASSERT_TRUE(target->isEnabled()) << button;
    target->click();
    ASSERT_TRUE(settled());
  }
  // Writes into the temporary home, and a second time into the folder named by the environment
  // variable when that is set.
  void screenshot(const std::string& name) {
    TestHarness::saveScreenshot(window->window(), testsupport::temporaryHome() / name);
    if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
      TestHarness::saveScreenshot(window->window(), fs::path(keep) / name);
  }
  // The content carries the file name, so different names give different files. The stream is a
  // temporary that closes at the end of its statement, so the file is complete when the path is
  // returned.
  fs::path profileFile(const std::string& name) {
    const fs::path file = testsupport::temporaryHome() / "incoming" / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{\"profile\":\"" << name << "\"}";
    return file;
  }
};

// Follows one printer from creation to removal. Each stage builds on the state left by the one
// before, so the stages cannot be reordered or run alone.
TEST_F(SorvaneRIPSetupWindowTest, AddsAPrinterManagesItsProfilesAndRemovesIt) {
  EXPECT_EQ(text(window, "statusLabel"), "SorvaneRIP 2.4.1 is installed on this computer.");
  auto* connections = find<QComboBox>(window, "connectionPopup");
  EXPECT_EQ(connections->currentText().toStdString(), "Epson SC-P900 Series — USB · serial …2345");
  EXPECT_EQ(find<QLineEdit>(window, "nameField")->text().toStdString(), "SorvaneP900");
  EXPECT_EQ(find<QComboBox>(window, "queuePopup")->currentText().toStdString(), "No SorvaneRIP printers yet");
  EXPECT_EQ(text(window, "queueInfo"), "Add a printer above, then its profiles here.");
  EXPECT_FALSE(find<QPushButton>(window, "addProfilesButton")->isEnabled());
  screenshot("sorvanerip-setup-empty.png");

  // Queued before the click, because the alert may come up while the click is still being handled.
  presenter.answerAlert("OK");
  click("createButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return lastAlert() == "“SorvaneP900” is ready"; }));
  EXPECT_TRUE(contains(presenter.alertsShown().back().informativeText, "Next, add the profiles it prints with"));
  // Asks CUPS itself, so the queue is known to exist there and not only in the window's list.
  EXPECT_TRUE(contains(rig.tool("/usr/bin/lpstat", {"-v", "SorvaneP900"}), "usb://EPSON/SC-P900%20Series"));
  EXPECT_TRUE(contains(log(), "sorvane-queue create --name SorvaneP900 --driver escp2-p900 --uri "
                              "usb://EPSON/SC-P900%20Series?serial=X4AB012345 --location USB"));
  auto* queues = find<QComboBox>(window, "queuePopup");
  EXPECT_EQ(queues->currentText().toStdString(), "SorvaneP900 — Epson SureColor P900");
  ASSERT_TRUE(settled());
  // The printer now prints to the device it was made for.
  EXPECT_EQ(find<QLineEdit>(window, "nameField")->text().toStdString(), "SorvaneP900");
  // The chosen device already has this queue, so the form keeps its name and offers an update
  // instead of a second printer.
  EXPECT_EQ(find<QPushButton>(window, "createButton")->text().toStdString(), "Update Printer");

  // Three profiles and a text file dropped on the table; the stand-in refuses one.
  auto* table = find<QTableWidget>(window, "profileTable");
  presenter.answerAlert("OK");
  ASSERT_TRUE(TestHarness::dropFiles(table->viewport(), QPoint(10, 10),
                                     {profileFile("Warm.sch"), profileFile("Neutral.QUAD"), profileFile("refuse-me.sch"),
                                      profileFile("notes.txt")}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return contains(lastAlert(), "profiles to SorvaneP900"); }));
  ASSERT_TRUE(settled());
  const auto added = presenter.alertsShown().back();
  // notes.txt is left out of the count because of its extension: three of the four files are
  // profiles, and with refuse-me.sch turned down two remain. The upper-case ending of Neutral.QUAD
  // is accepted. Both failures are still listed in the text below.
  EXPECT_EQ(added.messageText, "Added 2 of 3 profiles to SorvaneP900");
  EXPECT_EQ(added.style, platform::AlertStyle::warning);
  EXPECT_TRUE(contains(added.informativeText, "Not added:\n• refuse-me.sch: "));
  EXPECT_TRUE(contains(added.informativeText, "• notes.txt: not a .sch, .quad or .sorvanecurves file"));
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_TRUE(contains(text(window, "queueInfo"), "Epson SureColor P900 · USB · 2 profiles"));
  // The details are opened for the screenshot only, then closed and the selection cleared, so the
  // later steps start from the plain table.
  table->selectRow(1);
  find<QToolButton>(window, "detailsButton")->click();
  screenshot("sorvanerip-setup-profiles.png");
  find<QToolButton>(window, "detailsButton")->click();
  table->clearSelection();

  // A drop of nothing but other files is refused outright.
  EXPECT_FALSE(TestHarness::dropFiles(table->viewport(), QPoint(10, 10), {profileFile("readme.txt")}));

  // The same name again, through the open panel, asks before replacing.
  presenter.answerPanel({profileFile("Warm.sch")});
  // Cancelling leaves the installed "Warm" as it was, so the table still has two rows when one is
  // put in the Trash below.
  presenter.answerAlert("Cancel");
  click("addProfilesButton");
  EXPECT_TRUE(TestHarness::waitUntil([&] { return lastAlert() == "Replace “Warm” in SorvaneP900?"; })) << lastAlert();

  click("refreshButton");
  EXPECT_TRUE(TestHarness::waitUntil([&] {
    return text(window, "profilesNote") == "Checked just now. A profile the driver refuses shows in red, with the reason.";
  }));
  EXPECT_TRUE(contains(log(), "sorvane-queue refresh-ppd SorvaneP900\nrefreshed SorvaneP900"));

  // Trashing refreshes the driver's list; until that is done the window is
  // busy, so the removal below cannot run into it.
  tree.setRefreshDelay(std::chrono::milliseconds(1500));
  table->selectRow(0);
  // Read before the click, because the row is gone afterwards and the note must name the profile
  // that was in it.
  const std::string trashed = table->item(0, 0)->text().toStdString();
  click("trashButton");
  // The row disappears before the delayed refresh has finished. The checks from here to the
  // screenshot therefore see the window while it is still busy, with removal disabled.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == 1; }));
  EXPECT_EQ(text(window, "profilesNote"), "“" + trashed + "” is in the Trash. Put it back from there to install it again.");
  EXPECT_TRUE(TestHarness::waitUntil([&] { return contains(log(), "Moved to the Trash: "); }));
  EXPECT_EQ(text(window, "workLabel"), "Checking SorvaneP900's profiles…");
  EXPECT_FALSE(find<QPushButton>(window, "removeQueueButton")->isEnabled());
  screenshot("sorvanerip-setup-checking-after-trash.png");
  ASSERT_TRUE(settled());
  EXPECT_TRUE(contains(log(), "refreshed SorvaneP900"));

  // Removing it, with its folder.
  presenter.answerAlert("Remove", true);
  click("removeQueueButton");
  // The removal runs in the background: its call first, then the list without it.
  const std::vector<std::string> removal{"remove", "--keep-curves", "SorvaneP900"};
  // Compares the whole argument list, so a removal with other options or another name does not
  // count.
  EXPECT_TRUE(TestHarness::waitUntil([&] {
    const auto calls = tree.queueCalls();
    return std::find(calls.begin(), calls.end(), removal) != calls.end();
  })) << log();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return queues->currentText() == "No SorvaneRIP printers yet"; }));
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Remove the printer “SorvaneP900”?");
  EXPECT_EQ(presenter.alertsShown().back().checkBoxTitle, "Also move its profile folder to the Trash");
  // The tool was told to keep the curves, so it is the ticked box in the alert, not the tool, that
  // accounts for the folder leaving its place.
  EXPECT_TRUE(TestHarness::waitUntil([&] { return !fs::exists(tree.curves() / "SorvaneP900"); }));
  EXPECT_FALSE(contains(rig.tool("/usr/bin/lpstat", {"-v"}, true), "SorvaneP900"));
}

// A SorvaneRIP queue named "-s" made elsewhere (lpadmin takes the name):
// refreshing its list, adding a profile and removing it each say how to
// rename it, and sorvane-queue, whose parser is not ours, never gets it.
TEST_F(SorvaneRIPSetupWindowTest, AQueueNamedLikeAnOptionNeverReachesTheQueueTool) {
  rig.tool("/usr/sbin/lpadmin", {"-p", "-s", "-v", "file:///dev/null", "-P",
                                 (fs::path(VELINOR_FIXTURES_DIR) / "print/ppd/sorvanerip-p900.ppd").string(), "-E"});
  // Emitted by hand to imitate the user coming back to the application, upon which the window
  // picks up queues made elsewhere.
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return contains(find<QComboBox>(window, "queuePopup")->currentText().toStdString(), "-s"); }))
      << find<QComboBox>(window, "queuePopup")->currentText().toStdString();
  ASSERT_TRUE(settled());
  const std::string refusal =
      "The printer \u201C-s\u201D has a name that begins with \u201C-\u201D, which the driver's tools would take for "
      "an option. Rename it with the desktop's printer settings, then try again.";
  // Pairs a button with what must be queued before it is clicked; only adding profiles needs a
  // file panel answered first.
  struct Case {
    const char* button;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"refreshButton", [] {}},
      {"addProfilesButton", [&] { presenter.answerPanel({profileFile("Warm.sch")}); }},
      {"removeQueueButton", [] {}},
  };
  for (const auto& c : cases) {
    // Every case raises the same refusal, so a new alert is recognised by the count going up.
    // Comparing text alone could match the alert of the case before.
    const auto before = presenter.alertsShown().size();
    c.prepare();
    presenter.answerAlert("OK");
    click(c.button);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() > before; }))
        << c.button << ": " << lastAlert() << "\n" << log();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(contains(presenter.alertsShown().back().informativeText, refusal))
        << c.button << ": " << presenter.alertsShown().back().messageText << "\n"
        << presenter.alertsShown().back().informativeText;
  }
  // Looks at each argument of each recorded call, so the name is caught in any position.
  for (const auto& call : tree.queueCalls())
    EXPECT_EQ(std::find(call.begin(), call.end(), "-s"), call.end()) << call.front();
  // The queue is still in CUPS, so the refused removal did not take it away by another route.
  EXPECT_TRUE(contains(rig.tool("/usr/bin/lpstat", {"-v"}, true), "device for -s:"));
}

// The removal question keeps a hyphenated name on one line, at any width.
TEST(SorvaneRIPRemoveAlert, KeepsAHyphenatedNameWhole) {
  const std::string name = "Sorvane-P900-Studio-Left";
  const auto text = SorvaneRIPSetupModel::removeConfirmation(name, 2);
  platform::AlertRequest request;
  request.messageText = text.title;
  request.informativeText = text.message;
  // The dialog is never shown; it only supplies the label with its final text and font for the
  // layout below.
  platform::AlertDialog dialog(request);
  auto* label = find<QLabel>(&dialog, "AlertMessage");
  const QString shown = label->text();
  // U+2060 is the word joiner, an invisible character that forbids a line break beside it. The
  // name can be searched for only once the joiners are out, while the layout must use the text
  // that still has them.
  const QString visible = QString(shown).remove(QChar(0x2060));
  ASSERT_TRUE(visible.contains(QString::fromStdString(name)));
  // Tries 114 widths from 60 to 399 pixels, so the wrap point moves through the whole name.
  for (int width = 60; width <= 400; width += 3) {
    QTextLayout layout(shown, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<int> ends;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // The position just past the line: one that starts at 20 and holds 15 characters ends at 35,
      // where the next begins.
      ends.push_back(line.textStart() + line.textLength());
    }
    layout.endLayout();
    // The last line ends with the text, not at a break. The list cannot be empty here, as the text
    // was just found to contain the name.
    ends.pop_back();
    for (int end : ends) {
      // Joiners and trailing spaces are dropped first, because either could stand after a hyphen
      // and hide it from the check. A line ending in "Sorvane-" would fail.
      QString before = shown.left(end).remove(QChar(0x2060)).trimmed();
      EXPECT_FALSE(before.endsWith('-')) << "broken after \"" << before.toStdString() << "\" at " << width;
    }
  }
}

TEST_F(SorvaneRIPSetupWindowTest, DetailsLeaveTheFormWhole) {
  printers_test::expectSetupFormWhole(window, {"connectionNote", "nameHint"});
}

TEST_F(SorvaneRIPSetupWindowTest, ARefusedCreateGoesThroughTheAdministrator) {
  // In this mode the window's own attempt at creating the queue is refused, which is what leads to
  // the administrator question.
  tree.setMode(SorvaneDriverTree::Mode::forbidden);
  runner.cancel = true;
  presenter.answerAlert("Continue…");
  click("createButton");
  // Waits for the log, because the alert is already up before the runner is asked and would end
  // the wait too early.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return log().ends_with("Cancelled.\n"); })) << log();
  EXPECT_EQ(lastAlert(), "This needs an administrator");
  ASSERT_EQ(runner.calls().size(), 1u);
  EXPECT_EQ(runner.calls().front(),
            (std::vector<std::string>{"create", "--name", "SorvaneP900", "--driver", "escp2-p900", "--uri",
                                      "usb://EPSON/SC-P900%20Series?serial=X4AB012345", "--location", "USB"}));

  // Cancelling the confirmation runs nothing.
  presenter.answerAlert("Cancel");
  click("createButton");
  // Two alerts in all: the one from the first attempt and this one.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2; }));
  ASSERT_TRUE(settled());
  // The count stays at one, so answering Cancel stopped the request before it reached the runner.
  EXPECT_EQ(runner.calls().size(), 1u);

  // Authorised, the run goes through with the arguments as they were.
  runner.cancel = false;
  // The mode changes only once the administrator run begins. The window's first attempt still
  // meets the refusal, and the repeated command then succeeds.
  runner.beforeRun = [this] { tree.setMode(SorvaneDriverTree::Mode::installed); };
  // Answers are used in order: the first agrees to the administrator run, the second closes the
  // alert that reports the printer ready.
  presenter.answerAlert("Continue…");
  presenter.answerAlert("OK");
  click("createButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return lastAlert() == "“SorvaneP900” is ready"; }));
  EXPECT_TRUE(contains(log(), "As administrator: sorvane-queue create --name SorvaneP900"));
  EXPECT_EQ(find<QComboBox>(window, "queuePopup")->currentText().toStdString(), "SorvaneP900 — Epson SureColor P900");
}

TEST_F(SorvaneRIPSetupWindowTest, OpensOnceAndShowsTheMissingInstallation) {
  // A second launch gives back the window already open, not a new one.
  EXPECT_EQ(SorvaneRIPPrinterSetupLauncher::showPrinterSetup(), window);
  tree.removeTools();
  window->updateInstallationStatus();
  EXPECT_EQ(text(window, "statusLabel"),
            "SorvaneRIP is not installed on this computer. Open the SorvaneRIP installer package first, then come back "
            "to this window.");
  EXPECT_FALSE(find<QPushButton>(window, "createButton")->isEnabled());
  // Updating the installation status leaves the queue text alone; it changes only when the queues
  // are loaded again below.
  EXPECT_EQ(text(window, "queueInfo"), "Add a printer above, then its profiles here.");
  window->reloadQueues(std::nullopt);
  EXPECT_EQ(text(window, "queueInfo"), "");
}

}  // namespace
}  // namespace app
