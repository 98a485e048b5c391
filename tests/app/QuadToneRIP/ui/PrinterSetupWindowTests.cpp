/*
 * Drives the printer setup window from its widgets down to queues on a CUPS rig, with alerts, file
 * panels, the file opener and the administrator's consent all scripted. The fixture swaps these
 * in, shows the window through its launcher and waits for the first printer search, so a test
 * begins with a settled form. A test lines up the presenter's answer before the click that raises
 * the question, then waits for an alert, a label or an idle window, since the work goes on after
 * the click. Widgets are found by object name, so renaming one breaks the tests.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/CurveFiles/QuadToneRIPSettings.hpp"
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "VelinorApp/QuadToneRIP/ui/QTRInstallerUtilityViewController.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/app/PrintQueue/WindowTestSupport.hpp"
#include "tests/app/QuadToneRIP/QuadToneRIPTestSupport.hpp"
#include "tests/app/Printers/ui/SetupFormWhole.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/StandInOpener.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace app {
namespace {

using platform::TestHarness;
using Answer = testing::ScriptedAdministratorRunner::Answer;

// GoogleTest's ASSERT macros need a function that returns nothing, so a missing widget is reported
// with EXPECT and null is returned. The name in the message tells which lookup failed if the
// caller then crashes on it.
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

// Qt sends activated when a user picks an entry, not when code sets the index, so the signal is
// sent by hand. The title is matched by its beginning. A failed ASSERT leaves this function but
// not the test that called it.
void choose(QComboBox* popup, const QString& title) {
  const int index = popup->findText(title, Qt::MatchStartsWith);
  ASSERT_GE(index, 0) << title.toStdString();
  popup->setCurrentIndex(index);
  emit popup->activated(index);
}

// Members are built in this order and destroyed in reverse. fakes comes first so that it saves the
// tool paths before SetUp changes them, and restores them after the rest is gone.
class PrinterSetupWindowTest : public ::testing::Test {
 protected:
  testing::InstalledFakes fakes;
  testsupport::CupsRig rig;
  testsupport::QuadToneRIPFixtureTree tree;
  platform::ScriptedPresenter presenter;
  // Filled by the first Workspace seam with the URIs of files to be shown.
  std::vector<std::string> revealed;
  // Filled by the second seam: the program, a space and its last argument, or just the program and
  // the space if it has none.
  std::vector<std::string> opened;
  // Set by SetUp and still null if showing the window failed, which TearDown allows for.
  QTRInstallerUtilityViewController* window = nullptr;

  // Everything the window uses must be in place before it is shown, because showing it starts the
  // search for printers.
  void SetUp() override {
    platform::DriverRoots roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    auto paths = QuadToneRIPQueueAdmin::toolPaths();
    paths.lpinfo = tree.lpinfoStandIn(false);
    QuadToneRIPQueueAdmin::setToolPaths(paths);
    // As an administrator, a plain failure is not taken for a refusal. A test that wants a refusal
    // must have a tool say so in words.
    fakes.host->administrator = true;
    // The launcher creates the window itself, so the presenter is set as the default for all
    // windows instead of on one controller.
    platform::setDefaultPresenters(&presenter, &presenter);
    platform::Workspace::setSeams({[this](const std::vector<std::string>& uris) {
                                     revealed.insert(revealed.end(), uris.begin(), uris.end());
                                     return true;
                                   },
                                   [this](const std::string& program, const std::vector<std::string>& arguments) {
                                     opened.push_back(program + " " + (arguments.empty() ? "" : arguments.back()));
                                     return true;
                                   }});
    QuadToneRIPPrinterSetupLauncher::registerScene(tree.resourceFolder());
    window = QuadToneRIPPrinterSetupLauncher::showPrinterSetup();
    ASSERT_NE(window, nullptr);
    // The search runs on after the window appears. A test that started earlier could have its
    // choice in the connection pop-up overtaken by the results.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !window->model().searching; }, std::chrono::seconds(20)));
  }

  void TearDown() override {
    // The window goes first, while the seams and the presenter it may still call are in place.
    // Deleting the top-level window takes the controller with it.
    if (window) delete window->window();
    platform::Workspace::resetSeams();
    platform::setDefaultPresenters(nullptr, nullptr);
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(presenter.unexpected().empty()) << presenter.unexpected().front();
  }

  // Returns false after 30 seconds instead of failing by itself, so callers wrap it in an ASSERT.
  bool waitIdle() {
    return TestHarness::waitUntil([&] { return !window->isBusy(); }, std::chrono::seconds(30));
  }
  // A P800 curve file outside the driver's folders, to add.
  static std::filesystem::path incomingCurve(const std::string& fileName) {
    const auto incoming = testsupport::temporaryHome() / "incoming";
    platform::createDirectories(incoming);
    // The header names the eight inks of the P800 in the driver's order. A file with other inks
    // would be turned away before the step a test is after.
    platform::writeFileAtomically(incoming / fileName, "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n");
    return incoming / fileName;
  }
  // Gives an empty text while no alert has been shown, so it can be polled from the start.
  std::string lastAlert() const {
    const auto shown = presenter.alertsShown();
    return shown.empty() ? std::string() : shown.back().messageText;
  }
  void typeAddress(const std::string& address) {
    choose(find<QComboBox>(window, "connectionPopup"), "Network Address…");
    auto* field = find<QLineEdit>(window, "addressField");
    // setText does not send textEdited, which Qt keeps for typing by the user. Without the signal
    // sent by hand, the form would not treat the address as typed.
    field->setText(QString::fromStdString(address));
    emit field->textEdited(field->text());
  }
  // The form must already hold a valid connection and name. The answer is for the closing "is
  // ready" alert, and it is queued before the click so that the alert finds it whenever it comes.
  void addPrinter() {
    presenter.answerAlert("OK");
    auto* create = find<QPushButton>(window, "createButton");
    // A refresh after a removal may still be on its way.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return create->isEnabled(); })) << text(window, "nameHint") << " / " << text(window, "modelNote");
    create->click();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(TestHarness::waitUntil([&] { return contains(lastAlert(), "is ready"); }));
  }
};

TEST_F(PrinterSetupWindowTest, AddsAPrinterAndManagesItsCurves) {
  EXPECT_TRUE(TestHarness::waitUntil([&] { return text(window, "statusLabel") == "QuadToneRIP 3.1.2 is installed on this computer."; }));
  auto* connections = find<QComboBox>(window, "connectionPopup");
  EXPECT_EQ(connections->itemText(0).toStdString(), "Epson SC-P800 Series — USB · serial …3734");
  EXPECT_EQ(find<QLineEdit>(window, "nameField")->text().toStdString(), "QuadP800-DN");
  EXPECT_EQ(find<QComboBox>(window, "queuePopup")->currentText().toStdString(), "No QuadToneRIP printers yet");

  // A typed address with a space: red note, button off; then a real one.
  typeAddress("192.0.2 .1");
  EXPECT_TRUE(text(window, "connectionNote").starts_with("That is not an address."));
  EXPECT_FALSE(find<QPushButton>(window, "createButton")->isEnabled());
  typeAddress("socket://192.0.2.1:9100");
  addPrinter();
  const auto ready = presenter.alertsShown().back();
  EXPECT_EQ(ready.messageText, "“QuadP800-DN” is ready");
  EXPECT_TRUE(contains(ready.informativeText, "It starts with the 2 curves this app bundles for it"));
  EXPECT_TRUE(contains(rig.tool("/usr/bin/lpstat", {"-v", "QuadP800-DN"}), "socket://192.0.2.1:9100"));

  // The new printer is chosen in Curves with its inks and its two curves.
  EXPECT_TRUE(contains(find<QComboBox>(window, "queuePopup")->currentText().toStdString(), "QuadP800-DN — "));
  EXPECT_TRUE(contains(text(window, "queueInfo"), "inks K C M Y LC LM LK LLK · 2 curves")) << text(window, "queueInfo");
  auto* table = find<QTableWidget>(window, "curvesTable");
  EXPECT_EQ(table->rowCount(), 2);
  // Two bundled curves were copied but quadcurves ran once, after both were in the folder.
  EXPECT_EQ(tree.calls("quadcurves").size(), 1u);

  // Dropping two files, one of them not a curve of this printer's inks.
  const auto incoming = testsupport::temporaryHome() / "incoming";
  platform::createDirectories(incoming);
  // The first file has the printer's eight inks and the second has four, so one is added and the
  // other is named in the alert with the reason.
  platform::writeFileAtomically(incoming / "Warm_1.quad", "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n# K Curve\n");
  platform::writeFileAtomically(incoming / "Four.quad", "## QuadToneRIP K,C,M,Y\n");
  presenter.answerAlert("OK");
  // Item views take drops on their viewport, so the files are dropped there and not on the table
  // itself.
  ASSERT_TRUE(TestHarness::dropFiles(table->viewport(), QPoint(10, 10), {incoming / "Warm_1.quad", incoming / "Four.quad"}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return contains(lastAlert(), "Added 1 of 2 curves to QuadP800-DN"); },
                                     std::chrono::seconds(30)));
  EXPECT_TRUE(contains(presenter.alertsShown().back().informativeText, "Not added:\n• Four.quad: made for inks K,C,M,Y"));
  // One more run for the whole drop: 1 from the add and 1 now.
  EXPECT_EQ(tree.calls("quadcurves").size(), 2u);
  EXPECT_EQ(table->rowCount(), 3);

  const auto folder = tree.curveFolder("QuadP800-DN");
  std::filesystem::create_directories(testsupport::temporaryHome() / "shots");
  EXPECT_TRUE(TestHarness::saveScreenshot(window->window(), testsupport::temporaryHome() / "shots" / "setup.png"));
  if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    TestHarness::saveScreenshot(window->window(), std::filesystem::path(keep) / "quadtonerip-setup.png");

  // Show in File Manager with a row selected, Move to Trash, Refresh List.
  table->selectRow(2);
  find<QPushButton>(window, "revealButton")->click();
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_TRUE(contains(revealed[0], "Warm_1.quad"));
  find<QPushButton>(window, "trashButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return text(window, "curvesNote").starts_with("“Warm_1” is in the Trash."); }));
  // The note can change before the work has ended, so the files and rows are checked after the
  // window is idle.
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(std::filesystem::exists(folder / "Warm_1.quad"));
  EXPECT_EQ(table->rowCount(), 2);
  find<QPushButton>(window, "refreshButton")->click();
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(text(window, "curvesNote").starts_with("Checked just now."));

  // Remove with the folder kept (box off), then add again and remove with it.
  presenter.answerAlert("Remove", false);
  find<QPushButton>(window, "removeQueueButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window->model().queues.empty() && !window->isBusy(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(std::filesystem::exists(folder));
  EXPECT_EQ(presenter.alertsShown().back().checkBoxTitle, "Also move its curve folder to the Trash");

  // The printer is added a second time while its curve folder from the first time is still there,
  // so the add must cope with a folder and curves that exist.
  typeAddress("socket://192.0.2.1:9100");
  addPrinter();
  presenter.answerAlert("Remove", true);
  find<QPushButton>(window, "removeQueueButton")->click();
  // Both conditions are waited for together, since the folder may go to the Trash after the queue
  // has left the list.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window->model().queues.empty() && !std::filesystem::exists(folder); },
                                     std::chrono::seconds(30)));
  // Nothing above the printer's own folder moved.
  EXPECT_TRUE(std::filesystem::is_directory(tree.root() / "quadtone"));
  EXPECT_TRUE(std::filesystem::exists(tree.root() / "bin" / "quadcurves"));
}

// The host still counts as an administrator, so it is the word "Forbidden", not the exit status,
// that marks the failure as a refusal and leads to the administrator request.
TEST_F(PrinterSetupWindowTest, ARefusedAddGoesThroughTheAdministrator) {
  auto paths = QuadToneRIPQueueAdmin::toolPaths();
  const auto lpadmin = testsupport::temporaryHome() / "refusing" / "lpadmin";
  platform::createDirectories(lpadmin.parent_path());
  platform::writeFileAtomically(lpadmin, "#!/bin/sh\necho 'lpadmin: Forbidden'\nexit 1\n");
  std::filesystem::permissions(lpadmin, std::filesystem::perms::owner_all);
  paths.lpadmin = lpadmin;
  QuadToneRIPQueueAdmin::setToolPaths(paths);
  typeAddress("192.0.2.7");
  auto* name = find<QLineEdit>(window, "nameField");
  // An apostrophe is turned away in the form, although shellLine could quote it.
  name->setText("Bob's");
  emit name->textEdited(name->text());
  EXPECT_EQ(text(window, "nameHint"), "Use letters, digits, - _ or . only, with no spaces.");
  // A leading "-" would reach quadcurves as an option.
  name->setText("-QuadP800");
  emit name->textEdited(name->text());
  EXPECT_EQ(text(window, "nameHint"), "Start the name with a letter or a digit.");
  EXPECT_FALSE(find<QPushButton>(window, "createButton")->isEnabled());
  if (const char* keep = std::getenv("VELINOR_SCREENSHOTS"))
    TestHarness::saveScreenshot(window->window(), std::filesystem::path(keep) / "qtr-setup-leading-dash.png");
  name->setText("QuadP800-DN");
  emit name->textEdited(name->text());

  // The fake runner now acts as if the user had closed the password dialog. The one scripted alert
  // is the question that comes before it.
  fakes.runner->answer = Answer::cancelled;
  presenter.answerAlert("Continue…");
  find<QPushButton>(window, "createButton")->click();
  // The log is polled because a cancelled request raises no alert of its own; the count of 1 below
  // confirms that.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return contains(window->model().log, "Cancelled."); }, std::chrono::seconds(30)));
  const auto alerts = presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "This needs an administrator");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Continue…", "Cancel"}));
  ASSERT_EQ(fakes.runner->requests.size(), 1u);
  EXPECT_EQ(fakes.runner->requests[0].executable, "/bin/sh");
  // The request repeats the refused command with its tool path and each argument in single quotes,
  // as shellLine writes them. The log line further down holds the readable form, with the tool's
  // name alone.
  EXPECT_TRUE(fakes.runner->requests[0].arguments[1].starts_with("'" + lpadmin.string() + "' '-p' 'QuadP800-DN'"));
  EXPECT_EQ(fakes.runner->prompts[0], "QuadToneRIP needs an administrator to add the printer “QuadP800-DN”.");
  EXPECT_TRUE(contains(window->model().log, "As administrator: lpadmin -p QuadP800-DN"));

  // Cancel in the confirmation runs nothing more.
  presenter.answerAlert("Cancel");
  find<QPushButton>(window, "createButton")->click();
  // Two alerts in all: the confirmation of the first attempt and the one of this attempt.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2 && !window->isBusy(); }));
  // Handling the pending events gives a wrongly sent request the chance to show up before the
  // count is checked.
  TestHarness::pump();
  EXPECT_EQ(fakes.runner->requests.size(), 1u);
}

// The setup window's button opens the ink descriptor window, whose download
// offer opens the page of the setting, QuadToneRIP's site by default.
TEST_F(PrinterSetupWindowTest, OpensTheInkDescriptorWindowAndItsDownloadPage) {
  // A QuadToneRIP queue exists here, so the alert below is about the missing driver and not about
  // a missing printer.
  rig.addFileQueue("QuadP800", "velinor-keep.ppd");
  InkDescriptorReaderViewController::registerScene();
  auto* button = find<QPushButton>(window, "showInkDescriptorButton");
  EXPECT_EQ(button->text(), "Ink Descriptor…");
  button->click();
  InkDescriptorReaderViewController* descriptor = nullptr;
  // The button hands back no window, so the new one is looked for among the visible top-level
  // windows by the type of its controller.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<platform::SceneWindow*>(top); w && w->isVisible())
      if (auto* c = w->controllerAs<InkDescriptorReaderViewController>()) descriptor = c;
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->window()->windowTitle(), "Ink Descriptor");
  // A second press brings the same window forward.
  button->click();
  EXPECT_EQ(platform::WindowLauncher::openWindowOf<InkDescriptorReaderViewController>(), descriptor);

  // With the driver's root gone, pressing Install leads to the download offer.
  platform::removeItem(tree.root());
  auto* install = find<QPushButton>(descriptor, "installQuadCurves");
  ASSERT_TRUE(install->isEnabled());
  // The empty page stands for a setting that was not written, so the default site must open. It
  // has to come first, because the second round stores a page that would hide the default.
  for (const std::string page : {"", "https://example.org/qtr/"}) {
    if (!page.empty()) platform::UserDefaults::standard().setString(QuadToneRIPSettings::downloadPageKey, page);
    presenter.answerAlert("OK");
    // Cleared before the click, so the wait below cannot be satisfied by the page of the previous
    // round.
    opened.clear();
    install->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(lastAlert(), "QuadToneRIP has not been installed");
    EXPECT_TRUE(contains(opened.back(), page.empty() ? "https://www.quadtonerip.com/" : page)) << opened.back();
  }
  // TearDown deletes the setup window alone, so the descriptor window is deleted here.
  delete descriptor->window();
}

TEST_F(PrinterSetupWindowTest, AnOpenWindowIsFrontedAndKeptWhenClosed) {
  // Counts the running timers below the window with an interval of 5000 ms, which tells the
  // refresh timer from others Qt or the widgets may have.
  auto refreshTimers = [&] {
    int active = 0;
    for (const QTimer* timer : window->findChildren<QTimer*>())
      if (timer->isActive() && timer->interval() == 5000) ++active;
    return active;
  };
  EXPECT_EQ(refreshTimers(), 1);
  window->model().appendLog("kept");
  window->window()->close();
  // Closing hides the window but keeps the object, so the same pointer and its log are still good
  // when it is shown again.
  EXPECT_FALSE(window->window()->isVisible());
  EXPECT_EQ(refreshTimers(), 0);
  EXPECT_EQ(QuadToneRIPPrinterSetupLauncher::showPrinterSetup(), window);
  EXPECT_TRUE(window->window()->isVisible());
  // appendLog ends the entry with a newline, so "kept" is read back as "kept\n".
  EXPECT_EQ(window->model().log, "kept\n");
  // Exactly one again: showing the window must restart the refresh without adding a second timer.
  EXPECT_EQ(refreshTimers(), 1);
}

// The window closed, the driver taken away or installed meanwhile: shown
// again (as Tools ▸ QuadToneRIP Printer Setup… shows it), it tells the
// state of now, and the form follows it.
TEST_F(PrinterSetupWindowTest, ShownAgainItSaysWhetherTheDriverIsInstalledNow) {
  const std::string installed = "QuadToneRIP 3.1.2 is installed on this computer.";
  const std::string missing = "QuadToneRIP is not installed on this computer.";
  auto* create = find<QPushButton>(window, "createButton");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return text(window, "statusLabel") == installed; }));
  ASSERT_TRUE(create->isEnabled());
  // Renaming the filter folder makes the driver look uninstalled and can be undone, whereas
  // deleting it could not.
  const auto filter = tree.root() / "filter";
  const auto away = tree.root() / "filter.away";
  // Closes and shows the same window again. An ASSERT that fails in here ends the lambda, not the
  // test.
  auto reopen = [&] {
    window->window()->close();
    ASSERT_EQ(QuadToneRIPPrinterSetupLauncher::showPrinterSetup(), window);
    TestHarness::pump();
  };

  // Removed while the window was closed.
  std::filesystem::rename(filter, away);
  reopen();
  EXPECT_TRUE(text(window, "statusLabel").starts_with(missing)) << text(window, "statusLabel");
  EXPECT_FALSE(create->isEnabled());

  // Installed while the window was closed (after an activation had told
  // that it was missing).
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(text(window, "statusLabel").starts_with(missing));
  std::filesystem::rename(away, filter);
  reopen();
  // The status with the version is waited for, unlike the missing status above, which is checked
  // at once.
  EXPECT_TRUE(TestHarness::waitUntil([&] { return text(window, "statusLabel") == installed; }))
      << text(window, "statusLabel");
  EXPECT_TRUE(create->isEnabled());
  // Runs as root and as an ordinary user save under different names, so neither replaces the
  // other's picture.
  printqueuetest::screenshot(window, ::geteuid() == 0 ? "qtr-setup-driver-appeared-root.png"
                                                      : "qtr-setup-driver-appeared-user.png");
}

TEST_F(PrinterSetupWindowTest, ActivationPicksUpPrintersAddedElsewhere) {
  // Added with lpadmin as another program would: the server writes the PPD, 0640 root:lp.
  std::string ppd = platform::readFileText(testsupport::fixturesDir() / "print/ppd/quadtonerip-p800.ppd");
  // Each pass replaces the first "P800" left in the text. The loop ends because "P400" does not
  // contain what is searched for.
  for (std::size_t at; (at = ppd.find("P800")) != std::string::npos;) ppd.replace(at, 4, "P400");
  platform::writeFileAtomically(testsupport::temporaryHome() / "QuadP400.ppd", ppd);
  rig.tool("/usr/sbin/lpadmin", {"-p", "QuadP400", "-v", "file:///dev/null", "-P",
                                 (testsupport::temporaryHome() / "QuadP400.ppd").string(), "-E"});
  auto* queues = find<QComboBox>(window, "queuePopup");
  // The pop-up is still off after lpadmin has made the queue, so what follows is the effect of the
  // activation.
  EXPECT_FALSE(queues->isEnabled());
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  // Checked without waiting: the list has to be read again while the signal is being handled.
  EXPECT_EQ(queues->currentText().toStdString(), "QuadP400 — Epson SureColor P400");
  EXPECT_TRUE(queues->isEnabled());
  printqueuetest::screenshot(window, ::geteuid() == 0 ? "qtr-setup-added-elsewhere-root.png"
                                                      : "qtr-setup-added-elsewhere-user.png");
  // Closed, it no longer listens.
  window->window()->close();
  rig.tool("/usr/sbin/lpadmin", {"-x", "QuadP400"});
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  // The queue was deleted after the window closed, yet the model still holds it, which shows that
  // the activation was not acted on.
  EXPECT_EQ(window->model().queues.size(), 1u);
}

// A queue named "-x" (lpadmin accepts it) made elsewhere is listed; Refresh
// List does not hand the name to quadcurves, which could read it as an
// option, and says how to rename it; Remove Printer… (lpadmin) removes that
// queue and no other.
TEST_F(PrinterSetupWindowTest, AListedQueueNamedLikeAnOptionReachesOnlyTheCupsTools) {
  rig.tool("/usr/sbin/lpadmin", {"-p", "-x", "-v", "file:///dev/null", "-P",
                                 (testsupport::fixturesDir() / "print/ppd/quadtonerip-p800.ppd").string(), "-E"});
  // The second queue, named x, is there to catch a mix-up: if "-x" were read as an option or lost
  // its dash, this one would be removed in its place.
  rig.tool("/usr/sbin/lpadmin", {"-p", "x", "-v", "file:///dev/null", "-E"});
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  auto* queues = find<QComboBox>(window, "queuePopup");
  ASSERT_EQ(queues->currentText().toStdString(), "-x — Epson SureColor P800");
  // The count so far is kept and compared later, so the test does not depend on how often
  // quadcurves ran before.
  const auto before = tree.calls("quadcurves").size();
  presenter.answerAlert("OK");
  find<QPushButton>(window, "refreshButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !presenter.alertsShown().empty(); }));
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(tree.calls("quadcurves").size(), before);
  EXPECT_EQ(presenter.alertsShown().back().messageText, "-x's curve list was not refreshed");
  EXPECT_EQ(presenter.alertsShown().back().informativeText,
            "The printer \u201C-x\u201D has a name that begins with \u201C-\u201D, which the driver's tools would take "
            "for an option. Rename it with the desktop's printer settings, then try again.");

  // Add Curves… is refused before anything is copied: the file would sit in
  // the folder, unlisted, beside a green "Ready".
  presenter.answerPanel({incomingCurve("p8.quad")});
  presenter.answerAlert("OK");
  find<QPushButton>(window, "addCurvesButton")->click();
  // The refresh above raised the first alert, so the refusal of the curve is the second.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2 && !window->isBusy(); }));
  EXPECT_EQ(presenter.alertsShown().back().messageText, "No curves were added to -x");
  EXPECT_TRUE(contains(presenter.alertsShown().back().informativeText, "would take for an option"));
  // Looks on the disk as well as in the table, since a copied but unlisted file would not show in
  // the window.
  EXPECT_FALSE(std::filesystem::exists(tree.curveFolder("-x") / "p8.quad"));
  EXPECT_EQ(find<QTableWidget>(window, "curvesTable")->rowCount(), 0);
  EXPECT_EQ(tree.calls("quadcurves").size(), before);

  presenter.answerAlert("Remove", false);
  find<QPushButton>(window, "removeQueueButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window->model().queues.empty() && !window->isBusy(); },
                                     std::chrono::seconds(30)));
  // lpstat lists each queue as "device for NAME:". The colon belongs to the text searched for, so
  // that a longer name with the same beginning would not match.
  const std::string left = rig.tool("/usr/bin/lpstat", {"-v"});
  EXPECT_FALSE(contains(left, "device for -x:")) << left;
  EXPECT_TRUE(contains(left, "device for x:")) << left;
}

// lpadmin makes the queue, then its curve folder cannot be made: the add
// fails, and the window lists the printer as the QuadToneRIP printer it now
// is, so it can be updated or removed here.
TEST_F(PrinterSetupWindowTest, APrinterWhoseAddFailedPartWayIsListedAndRemoved) {
  const auto curveRoot = tree.root() / "quadtone";
  // An ordinary file takes the place of the curve root, so mkdir -p below it must fail. This holds
  // for root too, whom folder permissions would not stop.
  platform::removeItem(curveRoot);
  platform::writeFileAtomically(curveRoot, "");
  typeAddress("socket://192.0.2.1:9100");
  presenter.answerAlert("OK");
  find<QPushButton>(window, "createButton")->click();
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !presenter.alertsShown().empty(); }));
  EXPECT_EQ(lastAlert(), "“QuadP800-DN” was not added");
  // The queue exists on the server because lpadmin runs before mkdir, and the failed add does not
  // take it back.
  ASSERT_TRUE(contains(rig.tool("/usr/bin/lpstat", {"-v"}), "device for QuadP800-DN:"));

  auto* queues = find<QComboBox>(window, "queuePopup");
  EXPECT_TRUE(TestHarness::waitUntil([&] { return queues->currentText().startsWith("QuadP800-DN — "); }))
      << queues->currentText().toStdString();
  // The name in the form now belongs to a listed queue, so the same button offers an update.
  EXPECT_EQ(find<QPushButton>(window, "createButton")->text().toStdString(), "Update Printer");
  EXPECT_TRUE(text(window, "nameHint").starts_with("Updates the QuadToneRIP printer “QuadP800-DN”")) << text(window, "nameHint");

  presenter.answerAlert("Remove");
  auto* remove = find<QPushButton>(window, "removeQueueButton");
  ASSERT_TRUE(remove->isEnabled());
  remove->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window->model().queues.empty() && !window->isBusy(); },
                                     std::chrono::seconds(30)));
  EXPECT_FALSE(contains(rig.tool("/usr/bin/lpstat", {"-v"}, true), "QuadP800-DN"));
  EXPECT_EQ(queues->currentText().toStdString(), "No QuadToneRIP printers yet");
}

// Show in File Manager with three curves chosen, through an opener that
// stays running: the window goes on at once, and nothing is told as failed.
// An opener that fails gets the curve's path told, to open it by hand.
TEST_F(PrinterSetupWindowTest, RevealingCurvesNeverWaitsForTheOpener) {
  // The queue and its curves are made outside the window, and the activation further down makes
  // the window find them without an add.
  rig.tool("/usr/sbin/lpadmin", {"-p", "QuadP800", "-v", "file:///dev/null", "-P",
                                 (testsupport::fixturesDir() / "print/ppd/quadtonerip-p800.ppd").string(), "-E"});
  const auto folder = tree.curveFolder("QuadP800");
  platform::createDirectories(folder);
  for (const char* name : {"Warm.quad", "Neutral.quad", "Cool.quad"})
    platform::writeFileAtomically(folder / name, "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n");
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  auto* table = find<QTableWidget>(window, "curvesTable");
  ASSERT_EQ(table->rowCount(), 3);
  table->selectAll();

  testsupport::StandInOpener opener;
  opener.behave("stay");
  testsupport::EventTicks ticks;
  const auto start = std::chrono::steady_clock::now();
  find<QPushButton>(window, "revealButton")->click();
  // The opener stays running, so a click that waited for it would go past these two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Three chosen curves start three openers, one for each file.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return opener.recorded("pids").size() == 3; }));
  EXPECT_TRUE(ticks.keepComing());
  // All three are given the folder's URI, not the file's, since the curves share one folder.
  EXPECT_EQ(opener.recorded("args"), std::vector<std::string>(3, "file://" + folder.string()));
  EXPECT_TRUE(presenter.alertsShown().empty());

  opener.behave("4");
  // One row is chosen this time, so one failure and one alert are expected.
  table->selectRow(0);
  presenter.answerAlert("OK");
  find<QPushButton>(window, "revealButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !presenter.alertsShown().empty(); }));
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Nothing Showed the File");
  const std::string told = presenter.alertsShown()[0].informativeText;
  // The text must end in the full path of a curve on a line of its own. Which of the three it is
  // stays open, so the test does not depend on the order of the rows.
  EXPECT_TRUE(contains(told, ":\n" + folder.string() + "/") && told.ends_with(".quad")) << told;
}

TEST_F(PrinterSetupWindowTest, AddCurvesStartsInTheLastFolderWhileItExists) {
  typeAddress("socket://192.0.2.1:9100");
  addPrinter();
  // The name is that of a bundled curve which the add has already put into the folder, so adding
  // this file has to raise the question about replacing it.
  const auto warm = incomingCurve("P800-DN-Warm.quad");
  const auto incoming = warm.parent_path();

  // The first panel opens in the profiles folder; a clash asks, and Cancel copies nothing.
  presenter.answerPanel({warm});
  presenter.answerAlert("Cancel");
  find<QPushButton>(window, "addCurvesButton")->click();
  // The first alert is "is ready" from addPrinter and the second is the question about replacing.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2; }));
  const auto panel = presenter.panelsShown().back();
  EXPECT_EQ(panel.message, "Choose .quad files to add to QuadP800-DN.");
  EXPECT_EQ(panel.prompt, "Add");
  EXPECT_EQ(panel.allowedTypes, (std::vector<std::string>{"quad"}));
  EXPECT_TRUE(panel.startFolder && panel.startFolder->filename() == "profiles") << panel.startFolder->string();
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Replace “P800-DN-Warm” in QuadP800-DN?");
  TestHarness::pump();
  // Still the one run from the add: Cancel must neither copy the file nor refresh the list.
  EXPECT_EQ(tree.calls("quadcurves").size(), 1u);

  presenter.cancelPanel();
  find<QPushButton>(window, "addCurvesButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.panelsShown().size() == 2; }));
  // The folder is remembered from the panel's choice, although the add that followed was
  // cancelled.
  EXPECT_EQ(presenter.panelsShown().back().startFolder, incoming);
  platform::removeItem(incoming);
  presenter.cancelPanel();
  find<QPushButton>(window, "addCurvesButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.panelsShown().size() == 3; }));
  // The remembered folder has been deleted, so the panel must fall back to the profiles folder
  // instead of opening at a path that is gone.
  EXPECT_EQ(presenter.panelsShown().back().startFolder->filename(), "profiles");
}

// Opening Details leaves the form's hints and buttons whole: the curve list
// gives up height first, and the window stays on the screen.
TEST_F(PrinterSetupWindowTest, DetailsLeaveTheFormWhole) {
  // The names are the labels the shared check must find whole once Details is open.
  printers_test::expectSetupFormWhole(window, {"connectionNote", "nameHint"});
}

// With no printer found the note under the Printer pop-up takes two lines;
// Details opened then still leaves the window within a laptop's 768 rows,
// less a desktop panel and a title bar (the allowance of the desktop walk).
TEST_F(PrinterSetupWindowTest, DetailsWithNoPrinterFoundFitALaptopScreen) {
  const auto lpinfo = testsupport::temporaryHome() / "finding-nothing" / "lpinfo";
  platform::createDirectories(lpinfo.parent_path());
  // The script prints nothing and exits with 0, so the search succeeds with no printers. An error
  // exit would be a different case.
  platform::writeFileAtomically(lpinfo, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(lpinfo, std::filesystem::perms::owner_all);
  auto paths = QuadToneRIPQueueAdmin::toolPaths();
  paths.lpinfo = lpinfo;
  QuadToneRIPQueueAdmin::setToolPaths(paths);
  find<QPushButton>(window, "searchButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return text(window, "connectionNote").starts_with("No Epson found."); },
                                     std::chrono::seconds(20)))
      << text(window, "connectionNote");
  printers_test::expectSetupFormWhole(window, {"connectionNote", "nameHint"});
  QWidget* shown = window->window();
  // The frame's height less the content's height is what the window manager adds; it is 0 where
  // windows have no frame.
  const int titleBar = shown->frameGeometry().height() - shown->geometry().height();
  // 768 - 64 leaves 704 rows for content and title bar. The minimum height is measured, not the
  // present one, because it tells how small the window can still be made.
  EXPECT_LE(shown->minimumSizeHint().height() + titleBar, 768 - 64);
  printqueuetest::screenshot(window, "qtr-setup-details-no-printer.png");
}

}  // namespace
}  // namespace app
