/*
 * Drives PrinterSetupModel through the steps of adding a printer and managing its curves, without
 * any window. A test loads models, queues, connections or curves, sets a tag, a selection or a
 * typed name, and then reads the pop-up items, notes and button states that the model derives from
 * them. Connection searches run in three steps: begin hands out a generation, the static search
 * returns a result, and the model accepts or refuses it by that generation. The driver roots and
 * tool paths are process-wide, so a fixture has to be in place before the model reads the disk.
 */
#include "VelinorApp/QuadToneRIP/PrinterSetupModel.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/QuadToneRIP/QuadToneRIPTestSupport.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Strings = std::vector<std::string>;
using Installation = QuadToneRIPInstallation;

// A tree, a host, and a PPD folder holding queue PPDs of the test's choice.
struct SetupFixture {
  // Members are built in this order before the constructor body runs, so the body starts from the
  // driver roots as they stand after the tree is set up.
  testing::InstalledFakes fakes;
  testsupport::QuadToneRIPFixtureTree tree;
  std::filesystem::path ppdFolder = testsupport::temporaryHome() / "cups-ppd";
  SetupFixture() {
    platform::createDirectories(ppdFolder);
    // The current roots are copied and one folder is changed, which leaves the other roots
    // pointing where they did.
    platform::DriverRoots roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = ppdFolder;
    platform::DriverRoots::setCurrent(roots);
  }
  // Writes just what the queue reader looks for: QuadToneRIP as the maker, the model inside
  // PCFileName (QuadP800.ppd gives P800), the version at the end of the nickname, and the inks as
  // a comma list without spaces. The PPD-Adobe line comes first because a key on the very first
  // line is not found.
  void addQueue(const std::string& name, const std::string& model, const std::string& inks) const {
    platform::writeFileAtomically(ppdFolder / (name + ".ppd"),
                                  "*PPD-Adobe: \"4.3\"\n*Manufacturer: \"QuadToneRIP\"\n*PCFileName: \"Quad" + model +
                                      ".ppd\"\n*NickName: \"QuadToneRIP " + model + " 3.1.2\"\n*%Inks " + inks + "\n");
  }
  // Nothing in this PPD names QuadToneRIP, so the printer stays out of the queue list, yet its
  // name still counts as taken when a new printer is named.
  void addOtherQueue(const std::string& name) const {
    platform::writeFileAtomically(ppdFolder / (name + ".ppd"), "*PPD-Adobe: \"4.3\"\n*NickName: \"Office laser\"\n");
  }
};

TEST(PrinterSetupModel, FailureSummaryAndLog) {
  std::string ten;
  // A blank line follows each numbered one. Blank lines do not use up the limit, so the last 6 of
  // 10 lines are 5 to 10.
  for (int i = 1; i <= 10; ++i) ten += "line " + std::to_string(i) + "\n\n";
  EXPECT_EQ(PrinterSetupModel::failureSummary(ten, 6), "line 5\nline 6\nline 7\nline 8\nline 9\nline 10");
  // The leading tool name is cut from each line. A line that holds only "lpadmin: " is then empty,
  // which is why it gets the same fallback sentence as blank output below.
  EXPECT_EQ(PrinterSetupModel::failureSummary("lpadmin: Forbidden\nquadcurves: no curves", 6), "Forbidden\nno curves");
  for (const char* blank : {"", " \n\t\n", "lpadmin: "})
    EXPECT_EQ(PrinterSetupModel::failureSummary(blank, 6),
              "The command failed without a message; Details has its output.");
  PrinterSetupModel model;
  // appendLog reports whether it added anything. Text is trimmed and closed with one line feed,
  // and text of nothing but white space leaves the log as it was.
  EXPECT_FALSE(model.appendLog(" \n \r\n"));
  EXPECT_TRUE(model.appendLog("  lpadmin -x Q \n"));
  EXPECT_EQ(model.log, "lpadmin -x Q\n");
}

TEST(PrinterSetupModel, ModelPopup) {
  SetupFixture fixture;
  // The P900 template is a copy of the P800 one with no install script of its own, so it has to
  // appear below the separator, among the other printers.
  fixture.tree.addTemplate("P900", testsupport::fixturesDir() / "quadtonerip" / "QuadP800.ppd");
  PrinterSetupModel model;
  model.buildModels(fixture.tree.resourceFolder());
  EXPECT_EQ(model.queueSuffix, "-DN");
  EXPECT_EQ(model.namePlaceholder(), "QuadP800-DN");
  const auto items = model.modelItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].title, "Epson SureColor P800");
  // A model with a script can name the queue the script would make; a model known only by its
  // template has just the description to show.
  EXPECT_EQ(items[0].toolTip, "Queue QuadP800-DN, description QuadP800.ppd.gz");
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(items[2].title, "Other QuadToneRIP printers");
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[3].title, "Epson SureColor P900");
  EXPECT_EQ(items[3].toolTip, "Description QuadP900.ppd.gz");
  EXPECT_EQ(model.modelTag, 0);

  // Without scripts the pop-up lists templates only, with no header.
  PrinterSetupModel plain;
  plain.buildModels(std::nullopt);
  ASSERT_EQ(plain.modelItems().size(), 2u);
  EXPECT_EQ(plain.modelItems()[0].title, "Epson SureColor P800");

  // With the templates gone too, the pop-up still needs one item to show: a disabled one with tag
  // -1, which stands for no model and keeps the Add button off.
  platform::removeItem(fixture.tree.root() / "ppd");
  PrinterSetupModel none;
  none.buildModels(std::nullopt);
  EXPECT_EQ(none.modelItems(), (std::vector<PopupItem>{{"No printer descriptions found", -1, false, false, ""}}));
  EXPECT_FALSE(none.printerForm().buttonEnabled);
}

TEST(PrinterSetupModel, QueuesCurvesAndSummary) {
  SetupFixture fixture;
  PrinterSetupModel model;
  model.reloadQueues(std::nullopt);
  EXPECT_EQ(model.queueItems(), (std::vector<PopupItem>{{"No QuadToneRIP printers yet", -1, false, false, ""}}));
  EXPECT_FALSE(model.curveButtons().queuePopup);
  EXPECT_EQ(model.queueInfo().text, "Add a printer above, then its curves here.");

  fixture.addQueue("QuadP800", "P800", "K,C,M,Y,LC,LM,LK,LLK");
  fixture.addQueue("QuadP400", "P400", "K,C,M,Y");
  fixture.addOtherQueue("Office");
  // The wanted name is matched without regard to case. Office is not among the two queues, and
  // P400 sorts before P800, so the P800 queue is at index 1.
  model.reloadQueues("quadp800");
  ASSERT_EQ(model.queues.size(), 2u);
  EXPECT_EQ(model.selectedQueue()->name, "QuadP800");
  EXPECT_EQ(model.queueItems()[1].title, "QuadP800 — Epson SureColor P800");
  // No wanted name keeps the current selection, while a name that is not found falls back to the
  // first queue, QuadP400.
  model.reloadQueues(std::nullopt);
  EXPECT_EQ(model.selectedQueue()->name, "QuadP800");
  model.reloadQueues("Unknown");
  EXPECT_EQ(model.selectedQueue()->name, "QuadP400");
  model.reloadQueues("QuadP800");

  const std::string header = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n";
  fixture.tree.addCurve("QuadP800", "Warm.quad", header);
  fixture.tree.addCurve("QuadP800", "Cool.quad", header);
  fixture.tree.addCurve("QuadP800", "Bad name.quad", header);
  // reloadCurves tells whether the list changed: true for the first three files, false when
  // nothing moved, true again once Amber is added.
  EXPECT_TRUE(model.reloadCurves(false));
  model.selectedRows = {1, 2};  // Cool, Warm
  EXPECT_FALSE(model.reloadCurves(false));
  fixture.tree.addCurve("QuadP800", "Amber.quad", header);
  EXPECT_TRUE(model.reloadCurves(false));
  // The selection follows the files and not the row numbers. Amber sorts first and pushes Cool and
  // Warm from rows 1 and 2 to rows 2 and 3.
  EXPECT_EQ(model.selectedRows, (std::vector<int>{2, 3}));

  // The device list spells the queue in small letters, so the lookup has to ignore case to find
  // the USB address.
  model.queueDevices = {{"quadp800", "usb://EPSON/SC-P800%20Series?serial=1"}};
  // The count of 4 takes in "Bad name", which is then counted again as the 1 left out.
  EXPECT_EQ(model.queueInfo().text,
            "Epson SureColor P800 · USB · inks K C M Y LC LM LK LLK · 4 curves · 1 left out");
  EXPECT_EQ(model.queueInfoToolTip(), (fixture.tree.root() / "quadtone" / "QuadP800").string());
  model.queueDevices = {{"QuadP800", "file:///dev/null"}};
  EXPECT_NE(model.queueInfo().text.find(" · no printer connected · "), std::string::npos);

  // One selected curve with a problem turns the note red; another selection brings the hint back.
  model.selectedRows = {1};  // Amber, Bad name, Cool, Warm
  model.curveSelectionChanged();
  EXPECT_EQ(model.curvesNote.tone, NoteTone::red);
  EXPECT_EQ(model.curvesNote.text,
            "“Bad name” is left out of the Print dialog: the name may hold only letters, digits, _ and - (no "
            "spaces). It stays out until it is replaced with a file quadcurves accepts.");
  // Row 1 still has its problem, but with two rows selected the note goes back to the general
  // hint.
  model.selectedRows = {0, 1};
  model.curveSelectionChanged();
  EXPECT_EQ(model.curvesNote, PrinterSetupModel::hintNote());
  // Emptying the selection must not wipe the trash note, which tells the user how to get the curve
  // back.
  model.curvesNote = PrinterSetupModel::trashNote({"/x/Warm.quad"});
  model.selectedRows = {};
  model.curveSelectionChanged();
  EXPECT_EQ(model.curvesNote.text, "“Warm” is in the Trash. Put it back from there to install it again.");
}

TEST(PrinterSetupModel, ButtonsFollowInstallationAndBusy) {
  SetupFixture fixture;
  fixture.addQueue("QuadP800", "P800", "K,C,M,Y");
  PrinterSetupModel model;
  model.reloadQueues(std::nullopt);
  // No curve is listed or selected, so there is nothing to move to the Trash; the other buttons
  // need only a queue and a complete installation.
  auto buttons = model.curveButtons();
  EXPECT_TRUE(buttons.add && buttons.refresh && buttons.remove && buttons.reveal);
  EXPECT_FALSE(buttons.trash);
  // While a command runs, the buttons that change something go off. Reveal only shows the folder,
  // so it stays on.
  model.busy = true;
  buttons = model.curveButtons();
  EXPECT_FALSE(buttons.add || buttons.refresh || buttons.remove || buttons.trash);
  EXPECT_TRUE(buttons.reveal);
  model.busy = false;
  // Taking the print filter away makes the installation incomplete. The model sees it without a
  // reload, because the button states are worked out anew on each call.
  platform::removeItem(fixture.tree.root() / "filter" / "quadtoneprint");
  EXPECT_FALSE(model.curveButtons().add);
  EXPECT_TRUE(model.curveButtons().reveal);
  EXPECT_EQ(model.statusLine().tone, NoteTone::red);
}

TEST(PrinterSetupModel, SearchUsesFoundPrintersAndFallsBackWhenRefused) {
  SetupFixture fixture;
  auto paths = QuadToneRIPQueueAdmin::toolPaths();
  // The flag chooses how this lpinfo behaves: false lists printers, true refuses with a Forbidden
  // message.
  paths.lpinfo = fixture.tree.lpinfoStandIn(false);
  paths.lpstat = "/bin/echo";  // "-v": no queue lines
  QuadToneRIPQueueAdmin::setToolPaths(paths);
  PrinterSetupModel model;
  model.buildModels(fixture.tree.resourceFolder());

  // The returned generation marks this refresh and has to travel with its result. From here until
  // the result is accepted, the pop-up and the note say that a search is going on.
  const auto generation = model.beginConnectionRefresh(true);
  EXPECT_EQ(model.connectionItems().front().title, "Looking for printers…");
  EXPECT_EQ(model.connectionNote().text, "Looking for Epson printers connected to this computer…");
  // The search is static and is handed the last found printers and the model pairs, so it works
  // from its arguments and not from the model. Nothing in the model changes until
  // connectionRefreshFinished takes the result.
  auto result = PrinterSetupModel::searchConnections(generation, true, model.lastFound, model.modelPairs());
  ASSERT_TRUE(model.connectionRefreshFinished(result));
  ASSERT_EQ(model.connections.size(), 2u);
  EXPECT_EQ(model.connections[0].drivers, (Strings{"p800"}));
  const auto items = model.connectionItems();
  // Only the last four characters of the serial number are shown, enough to tell two printers of
  // one kind apart.
  EXPECT_EQ(items[0].title, "Epson SC-P800 Series — USB · serial …3734");
  EXPECT_EQ(items.back().title, "Network Address…");
  EXPECT_EQ(model.connectionTag, 0);
  // Choosing a connection picks the P800 model through its driver code and proposes that model's
  // queue name.
  model.connectionChanged();
  EXPECT_EQ(model.nameText, "QuadP800-DN");
  // The IPP one of the same printer says the USB one is more direct.
  model.connectionTag = 1;
  EXPECT_NE(model.connectionNote().text.find("This is its AirPrint connection"), std::string::npos);

  // A refused search must not empty the pop-up: the two printers come from lastFound, the tool's
  // own message goes to the log, and the note says that no search took place.
  paths.lpinfo = fixture.tree.lpinfoStandIn(true);
  QuadToneRIPQueueAdmin::setToolPaths(paths);
  const auto refused = model.beginConnectionRefresh(true);
  result = PrinterSetupModel::searchConnections(refused, true, model.lastFound, model.modelPairs());
  ASSERT_TRUE(model.connectionRefreshFinished(result));
  EXPECT_EQ(model.connections.size(), 2u);
  EXPECT_NE(model.log.find("Printer search: lpinfo: Forbidden"), std::string::npos);
  EXPECT_TRUE(model.connectionNote().text.starts_with("This computer did not search for printers"));
}

TEST(PrinterSetupModel, AnOlderRefreshNeverReplacesANewerOne) {
  SetupFixture fixture;
  PrinterSetupModel model;
  // Both refreshes are open at once, so the first generation is already out of date before either
  // result arrives.
  const auto older = model.beginConnectionRefresh(false);
  const auto newer = model.beginConnectionRefresh(true);
  ConnectionSearchResult fresh;
  fresh.generation = newer;
  fresh.searched = fresh.searchDone = true;
  fresh.printers = {{"usb://EPSON/P800", "EPSON SC-P800", {}, {}, true}};
  fresh.connections = fresh.printers;
  ASSERT_TRUE(model.connectionRefreshFinished(fresh));
  // Had it been accepted, this result with no printers would have emptied the list that the newer
  // one just filled. The refusal also leaves searching off.
  ConnectionSearchResult stale;
  stale.generation = older;
  EXPECT_FALSE(model.connectionRefreshFinished(stale));
  EXPECT_EQ(model.lastFound, fresh.printers);
  EXPECT_EQ(model.connections.size(), 1u);
  EXPECT_FALSE(model.searching);
}

TEST(PrinterSetupModel, NameHintsAndButton) {
  SetupFixture fixture;
  fixture.addQueue("QuadP800", "P800", "K,C,M,Y");
  fixture.addOtherQueue("Office");
  PrinterSetupModel model;
  model.buildModels(fixture.tree.resourceFolder());
  model.reloadQueues(std::nullopt);
  // The connection is set directly, without a search. Its driver code p800 has to match a known
  // template, or the form would have another reason to keep the button off.
  model.connections = {{"usb://EPSON/SC-P800", "EPSON SC-P800", {"p800"}, {}, true}};
  model.connectionTag = 0;
  struct Case {
    std::string name;
    std::string hintStart;
    NoteTone tone;
    bool enabled;
    std::string button;
  };
  const std::string characters = "Use letters, digits, - _ or . only, with no spaces.";
  // The cases go from an empty name through forbidden characters to usable names. 128 letters is
  // one over the limit of 127, and "." and ".." are refused here although isValidQueueName accepts
  // them. An existing name is matched without regard to case: "office" belongs to another driver
  // and blocks, while "quadp800" is a QuadToneRIP queue and turns adding into updating. " Mine"
  // with its tab is trimmed, and a name without Quad brings a remark but no block.
  const std::vector<Case> cases{
      {"", "Give the printer a name.", NoteTone::secondary, false, "Add Printer"},
      {"Quad P800", characters, NoteTone::red, false, "Add Printer"},
      {"Quad\xc3\xa9", characters, NoteTone::red, false, "Add Printer"},
      {std::string(128, 'Q'), characters, NoteTone::red, false, "Add Printer"},
      {".", characters, NoteTone::red, false, "Add Printer"},
      {"..", characters, NoteTone::red, false, "Add Printer"},
      {"-QuadP800", "Start the name with a letter or a digit.", NoteTone::red, false, "Add Printer"},
      {"office", "“office” is a printer on this computer with another driver.", NoteTone::red, false, "Add Printer"},
      {"quadp800", "Updates the QuadToneRIP printer “quadp800”", NoteTone::secondary, true, "Update Printer"},
      {"QuadNew", "The printer appears under this name in every Print dialog, and its curves go in " +
                      (fixture.tree.root() / "quadtone").string() + "/<name>.",
       NoteTone::secondary, true, "Add Printer"},
      {" Mine\t", "QuadToneRIP's own installer names its printers Quad<model>", NoteTone::secondary, true,
       "Add Printer"},
  };
  for (const Case& c : cases) {
    model.nameTyped(c.name);
    const auto form = model.printerForm();
    EXPECT_TRUE(form.nameHint.text.starts_with(c.hintStart)) << c.name << ": " << form.nameHint.text;
    EXPECT_EQ(form.nameHint.tone, c.tone) << c.name;
    EXPECT_EQ(form.buttonEnabled, c.enabled) << c.name;
    EXPECT_EQ(form.buttonTitle, c.button) << c.name;
    // The button and printerRun have to agree: a run exists exactly when the button is on.
    EXPECT_EQ(model.printerRun().has_value(), c.enabled) << c.name;
  }
  // A typed address with a space: red note, no device, button off.
  model.nameTyped("QuadNew");
  // This tag makes the typed address count instead of an entry of the connections list.
  model.connectionTag = PrinterSetupModel::networkAddressTag;
  model.addressText = "192.168.1 .40";
  EXPECT_EQ(model.connectionNote().tone, NoteTone::red);
  EXPECT_FALSE(model.printerForm().buttonEnabled);
  model.addressText = "192.168.1.40";
  // A bare address gets the lpd scheme in front.
  EXPECT_EQ(model.selectedDeviceURI(), "lpd://192.168.1.40");
  EXPECT_TRUE(model.printerForm().buttonEnabled);
  // The template is gone: red model note, button off.
  platform::removeItem(fixture.tree.root() / "ppd" / "QuadP800.ppd.gz");
  // The form looks for the template on disk each time, so its loss shows without building the
  // models again.
  EXPECT_EQ(model.printerForm().modelNote.tone, NoteTone::red);
  EXPECT_FALSE(model.printerForm().buttonEnabled);
}

TEST(PrinterSetupModel, UsedByProposesTheExistingPrinter) {
  SetupFixture fixture;
  fixture.addQueue("QuadP800", "P800", "K,C,M,Y");
  PrinterSetupModel model;
  model.buildModels(fixture.tree.resourceFolder());
  model.reloadQueues(std::nullopt);
  // The fourth field names the printers that already use this device. One of them, QuadP800, is a
  // QuadToneRIP queue, so it is proposed in place of the new name QuadP800-DN.
  model.fillConnections({{"usb://EPSON/SC-P800", "EPSON SC-P800", {"p800"}, {"A", "B", "C", "D", "QuadP800"}, true}});
  model.connectionChanged();
  EXPECT_EQ(model.nameText, "QuadP800");
  EXPECT_EQ(model.printerForm().buttonTitle, "Update Printer");
  // Up to three names are written out and the rest counted: five users give three names and "2
  // more".
  EXPECT_EQ(model.connectionNote().text,
            "This computer already prints to it as “A”, “B”, “C” and 2 more. Those printers stay as they are.");
  // An update carries no starting curves, so the curves already in the printer's folder are left
  // alone.
  const auto run = model.printerRun();
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->update);
  EXPECT_TRUE(run->startingCurves.empty());
  EXPECT_EQ(model.printerReadyText(*run).title, "“QuadP800” is updated");
  // A typed name survives a change of printer.
  model.nameTyped("Mine");
  model.fillConnections({{"usb://EPSON/other", "EPSON SC-P800", {"p800"}, {}, true}});
  model.connectionChanged();
  EXPECT_EQ(model.nameText, "Mine");
}

TEST(PrinterSetupModel, CurveChecksAndTexts) {
  SetupFixture fixture;
  const QuadToneRIPQueue queue{"QuadP800", "P800", {"K", "C", "M", "Y"}, std::nullopt};
  const auto own = fixture.tree.addCurve("QuadP800", "Own.quad", "## QuadToneRIP K,C,M,Y\n");
  const auto folder = testsupport::temporaryHome() / "new";
  // A folder with the right extension, to show that the name alone does not make a curve file.
  platform::createDirectories(folder / "dir.quad");
  platform::writeFileAtomically(folder / "Warm.QUAD", "## QuadToneRIP K,C,M,Y\n");
  platform::writeFileAtomically(folder / "notes.txt", "x");
  platform::writeFileAtomically(folder / "Three.quad", "## QuadToneRIP K,C,M\n");
  PrinterSetupModel model;
  // Each refused file gets one reason, in the order the files were given. The capital .QUAD
  // extension is accepted.
  const auto addition =
      model.checkCurveFiles({folder / "Warm.QUAD", folder / "notes.txt", folder / "dir.quad", own, folder / "Three.quad"}, queue);
  EXPECT_EQ(addition.accepted, (std::vector<std::filesystem::path>{folder / "Warm.QUAD"}));
  EXPECT_EQ(addition.problems, (Strings{"notes.txt: not a .quad file", "dir.quad: not a .quad file",
                                        "Own.quad: already in QuadP800",
                                        "Three.quad: names 3 inks; a curve names 4 to 10"}));

  // The printer's own curves reached through links are its own curves too.
  const auto linkedFolder = testsupport::temporaryHome() / "mycurves";
  std::filesystem::create_symlink(own.parent_path(), linkedFolder);
  std::filesystem::create_symlink(own, folder / "Own.quad");
  // One path goes through a linked folder and the other is itself a link. Both lead to the
  // installed file, so the comparison has to be made on resolved paths.
  const auto linked = model.checkCurveFiles({linkedFolder / "Own.quad", folder / "Own.quad"}, queue);
  EXPECT_TRUE(linked.accepted.empty());
  EXPECT_EQ(linked.problems, (Strings{"Own.quad: already in QuadP800", "Own.quad: already in QuadP800"}));

  // The total is the second count plus the third, here 2 + 1 = 3, and "of" appears only when fewer
  // were added. The curve's name is used when the total is one.
  EXPECT_EQ(PrinterSetupModel::addedTitle(2, 2, 1, "a", "Q"), "Added 2 of 3 curves to Q");
  EXPECT_EQ(PrinterSetupModel::addedTitle(1, 1, 0, "Warm", "Q"), "Added “Warm” to Q");
  EXPECT_EQ(PrinterSetupModel::addedTitle(3, 3, 0, "a", "Q"), "Added 3 curves to Q");
  EXPECT_EQ(PrinterSetupModel::addedTitle(0, 2, 0, "", "Q"), "No curves were added to Q");
  EXPECT_EQ(PrinterSetupModel::replaceConfirmation({"warm"}, "Q").title, "Replace “warm” in Q?");
  EXPECT_EQ(PrinterSetupModel::replaceConfirmation({"a", "b"}, "Q").message,
            "Curves with these names are installed already:\na\nb\n\nThe new files take their place.");
  // False means that the copies are in place but the refresh of the pop-ups failed, so the report
  // explains that before it lists the refused files.
  EXPECT_EQ(PrinterSetupModel::addedReport(false, {"• x: y"}),
            "They are in the printer's folder, but the Print dialog's Curve popups were not refreshed: click Refresh "
            "List to try again.\n\nNot added:\n• x: y");
  EXPECT_EQ(PrinterSetupModel::trashNote({"/a/1.quad", "/a/2.quad", "/a/3.quad"}).text,
            "3 curves are in the Trash. Put them back from there to install them again.");
  // With no curves there is nothing to say about the folder, so the second sentence is dropped.
  EXPECT_EQ(PrinterSetupModel::removeConfirmation("Q", 0).message, "It leaves every Print dialog.");
  EXPECT_EQ(PrinterSetupModel::removeConfirmation("Q", 1).message,
            "It leaves every Print dialog. Its 1 curve stay in its folder unless you move the folder to the Trash; a "
            "printer added again under the same name finds them there.");
}

}  // namespace
}  // namespace app
