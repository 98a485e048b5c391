#include "VelinorApp/SorvaneRIP/SorvaneRIPSetupModel.hpp"

#include "platform/core/DriverRoots.hpp"
#include "tests/support/SorvaneDriverTree.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
using testsupport::SorvaneDriverTree;
namespace fs = std::filesystem;

namespace {

SorvaneRIPQueue queueNamed(const std::string& name, const std::string& driver, const fs::path& root) {
  SorvaneRIPQueue queue;
  queue.name = name;
  queue.driver = driver;
  queue.curvesRoot = root;
  return queue;
}

SorvaneRIPConnection connection(const std::string& uri, const std::string& model, std::vector<std::string> drivers,
                                std::vector<std::string> usedBy = {}) {
  return {uri, model, std::move(drivers), std::move(usedBy), true};
}

int modelIndex(const SorvaneRIPSetupModel& model, const std::string& driver) {
  for (std::size_t i = 0; i < model.models.size(); ++i)
    if (model.models[i].driver == driver) return static_cast<int>(i);
  return -1;
}

class SetupModelTest : public ::testing::Test {
 protected:
  SorvaneDriverTree tree;
  SorvaneRIPSetupModel model;

  void SetUp() override {
    model.loadModels();
    ASSERT_GE(modelIndex(model, "escp2-p900"), 0);
  }
  void chooseP900Printer(std::vector<std::string> usedBy = {}) {
    model.fillConnections({connection("usb://EPSON/SC-P900%20Series?serial=X4AB012345", "SC-P900 Series",
                                      {"escp2-p900"}, std::move(usedBy))});
    model.connectionChanged();
  }
};

}  // namespace

TEST_F(SetupModelTest, NameHintsAndTheCreateButtonFollowTheNameRules) {
  model.queues = {queueNamed("SorvaneP900", "escp2-p900", tree.curves())};
  model.queueDevices = {{"SorvaneP900", "usb://EPSON/SC-P900%20Series"}, {"Office", "socket://10.0.0.9"}};
  chooseP900Printer();
  struct Case {
    std::string name;
    std::string model;
    std::string hint;
    NoteTone tone;
    std::string button;
    bool enabled;
  };
  const std::vector<Case> cases{
      {"  ", "escp2-p900", "Give the printer a name.", NoteTone::secondary, "Add Printer", false},
      {"My P900", "escp2-p900", "Use letters, digits, - _ or . only, with no spaces.", NoteTone::red, "Add Printer", false},
      {"Café", "escp2-p900", "Use letters, digits, - _ or . only, with no spaces.", NoteTone::red, "Add Printer", false},
      {"-P900", "escp2-p900", "Start the name with a letter or a digit.", NoteTone::red, "Add Printer", false},
      {std::string(128, 'a'), "escp2-p900", "Use letters, digits, - _ or . only, with no spaces.", NoteTone::red,
       "Add Printer", false},
      {"Studio_P-900.b", "escp2-p900", "The printer appears under this name in every Print dialog.", NoteTone::secondary,
       "Add Printer", true},
      {"sorvanep900", "escp2-p900",
       "Updates the SorvaneRIP printer “sorvanep900”: its connection and options are rewritten for this version of "
       "SorvaneRIP. Its profiles stay.",
       NoteTone::secondary, "Update Printer", true},
      {"SorvaneP900", "escp2-p800",
       "“SorvaneP900” is a SorvaneRIP Epson SureColor P900. Updating it makes it a " +
           model.models[static_cast<std::size_t>(modelIndex(model, "escp2-p800"))].name +
           ", and profiles made for the Epson SureColor P900 will be refused.",
       NoteTone::orange, "Update Printer", true},
      {"OFFICE", "escp2-p900",
       "“OFFICE” is a printer on this computer with another driver. Choose another name, so that printer stays as it is.",
       NoteTone::red, "Add Printer", false},
  };
  for (const auto& c : cases) {
    model.modelTag = modelIndex(model, c.model);
    model.nameTyped(c.name);
    const auto form = model.createForm();
    EXPECT_EQ(form.nameHint.text, c.hint) << c.name;
    EXPECT_EQ(form.nameHint.tone, c.tone) << c.name;
    EXPECT_EQ(form.buttonTitle, c.button) << c.name;
    EXPECT_EQ(form.buttonEnabled, c.enabled) << c.name;
  }
  // Busy or without the tools, nothing can be created.
  model.nameTyped("Studio");
  model.jobStarted();
  EXPECT_FALSE(model.createForm().buttonEnabled);
  model.jobEnded();
  EXPECT_TRUE(model.createForm().buttonEnabled);
  tree.removeTools();
  EXPECT_FALSE(model.createForm().buttonEnabled);
}

TEST_F(SetupModelTest, CreateRunArgumentsAndTheLoggedLine) {
  model.modelTag = modelIndex(model, "escp2-p900");
  model.connectionTag = SorvaneRIPSetupModel::networkAddressTag;
  model.addressText = "192.0.2.7";
  model.nameTyped("Studio");
  auto run = model.createRun();
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->update);
  ASSERT_GE(run->arguments.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(run->arguments.begin(), run->arguments.begin() + 6),
            (std::vector<std::string>{"create", "--name", "Studio", "--driver", "escp2-p900", "--uri"}));
  EXPECT_EQ(run->arguments[7], "--location");

  // A host whose description holds a quote goes without --location.
  model.fillConnections({connection("socket://bob%27s-host:9100", "SC-P900", {"escp2-p900"})});
  model.connectionTag = 0;
  run = model.createRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments.size(), 7u);
  EXPECT_EQ(run->arguments.back(), "socket://bob%27s-host:9100");

  // No address, no run; the log never shows a password.
  model.connectionTag = SorvaneRIPSetupModel::networkAddressTag;
  model.addressText = "not an address";
  EXPECT_FALSE(model.createRun());
  EXPECT_EQ(SorvaneRIPSetupModel::commandLine({"create", "--uri", "ipp://admin:secret@10.0.0.9/ipp/print"}),
            "sorvane-queue create --uri ipp://***@10.0.0.9/ipp/print");
}

TEST_F(SetupModelTest, PrinterPopupItemsNotesAndSelection) {
  EXPECT_EQ(model.connectionItems(),
            (std::vector<PopupItem>{{"No Epson printer found", -1, false, false, ""},
                                    {"", -1, false, true, ""},
                                    {"Network Address…", SorvaneRIPSetupModel::networkAddressTag, true, false, ""}}));
  EXPECT_EQ(model.connectionNote().text,
            "No Epson found. Turn the printer on and connect it, then click Search Again. For a printer on the network "
            "you can also choose Network Address…");
  model.beginConnectionRefresh(true);
  EXPECT_EQ(model.connectionItems().front().title, "Looking for printers…");
  EXPECT_EQ(model.connectionNote().text, "Looking for Epson printers connected to this computer…");
  model.searching = false;

  // No driver: after a separator, never chosen first; a red note when chosen.
  model.fillConnections({connection("usb://EPSON/ET-8550", "ET-8550", {}),
                         connection("usb://EPSON/SC-P900?serial=AB-12345-", "SC-P900", {"escp2-p900"},
                                    {"A", "B", "C", "D", "E"})});
  const auto items = model.connectionItems();
  EXPECT_EQ(items[0].title, "Epson ET-8550 — USB (not a SorvaneRIP printer)");
  EXPECT_FALSE(items[1].separator);  // the first connection needs no separator above it
  EXPECT_EQ(items[1].toolTip, "usb://EPSON/SC-P900?serial=AB-12345-\nUsed by A, B, C, D, E");
  EXPECT_EQ(model.connectionTag, 1);
  EXPECT_EQ(model.connectionNote().text,
            "This computer already prints to it as “A”, “B”, “C” and 2 more. Those printers stay as they are.");
  model.connectionTag = 0;
  EXPECT_EQ(model.connectionNote(), (Note{"SorvaneRIP has no driver for this printer.", NoteTone::red}));

  // Network Address survives a rebuild; a refused address turns the note red.
  model.connectionTag = SorvaneRIPSetupModel::networkAddressTag;
  model.fillConnections(model.connections);
  EXPECT_EQ(model.connectionTag, SorvaneRIPSetupModel::networkAddressTag);
  model.addressText = "10.0.0 .1";
  EXPECT_EQ(model.connectionNote().tone, NoteTone::red);
  model.addressText = "";
  EXPECT_TRUE(model.connectionNote().text.starts_with("Type the printer's IP address"));

  // A driverless connection points to the direct one of the same model.
  model.fillConnections({connection("ipp://EPSON-P900.local:631/ipp/print", "EPSON SC-P900", {"escp2-p900"}),
                         connection("usb://EPSON/SC-P900", " SC-P900", {"escp2-p900"})});
  model.connectionTag = 0;
  EXPECT_TRUE(model.connectionNote().text.ends_with(
      " This is its AirPrint connection; the USB or Bonjour one listed for it is the more direct route."));
}

TEST_F(SetupModelTest, NameSuggestionsStopWhileTheUserTypes) {
  model.queues = {queueNamed("P900-Studio", "escp2-p900", tree.curves())};
  chooseP900Printer({"p900-studio"});
  EXPECT_EQ(model.nameText, "P900-Studio");  // the queue that already prints to it
  EXPECT_EQ(model.modelTag, modelIndex(model, "escp2-p900"));

  model.fillConnections({connection("usb://EPSON/SC-P900%20Series?serial=OTHER", "SC-P900 Series", {"escp2-p900"})});
  model.connectionChanged();
  EXPECT_EQ(model.nameText, "SorvaneP900");

  model.nameTyped("Mine");
  model.fillConnections({connection("usb://EPSON/SC-P900?serial=THIRD", "SC-P900", {"escp2-p900"})});
  model.connectionChanged();
  model.modelChanged();
  EXPECT_EQ(model.nameText, "Mine");
  model.nameTyped("");
  model.modelChanged();
  EXPECT_EQ(model.nameText, "SorvaneP900");
}

TEST_F(SetupModelTest, OlderRefreshesNeverReplaceNewerOnes) {
  const auto search = model.beginConnectionRefresh(true);
  const auto plain = model.beginConnectionRefresh(false);
  SorvaneRIPSetupModel::ConnectionRefresh newer{plain, false, {}};
  newer.listing.connections = {connection("usb://EPSON/SC-P900", "SC-P900", {"escp2-p900"})};
  EXPECT_EQ(model.connectionRefreshFinished(newer), SorvaneRIPSetupModel::RefreshTaken::applied);
  EXPECT_TRUE(model.searching);  // the search is still out

  SorvaneRIPSetupModel::ConnectionRefresh older{search, true, {}};
  older.listing.found = {connection("usb://EPSON/SC-P700", "SC-P700", {"escp2-p700"})};
  EXPECT_EQ(model.connectionRefreshFinished(older), SorvaneRIPSetupModel::RefreshTaken::staleSearch);
  EXPECT_FALSE(model.searching);
  EXPECT_EQ(model.lastFound, older.listing.found);  // for the plain refresh that follows
  EXPECT_EQ(model.connections, newer.listing.connections);

  // A refused search leaves the devices and says why.
  const auto refused = model.beginConnectionRefresh(true);
  SorvaneRIPSetupModel::ConnectionRefresh forbidden{refused, true, {}};
  forbidden.listing.found = model.lastFound;
  forbidden.listing.searchFailed = true;
  forbidden.listing.searchOutput = "lpinfo: Forbidden";
  EXPECT_EQ(model.connectionRefreshFinished(forbidden), SorvaneRIPSetupModel::RefreshTaken::applied);
  EXPECT_TRUE(model.log.ends_with("Printer search: lpinfo: Forbidden\n"));
  EXPECT_TRUE(model.connectionNote().text.starts_with("This computer did not search for printers"));
  SorvaneRIPSetupModel::ConnectionRefresh late{plain, false, {}};
  EXPECT_EQ(model.connectionRefreshFinished(late), SorvaneRIPSetupModel::RefreshTaken::stale);
}

TEST_F(SetupModelTest, JobsAreCounted) {
  model.queues = {queueNamed("SorvaneP900", "escp2-p900", tree.curves())};
  model.queueTag = 0;
  model.jobStarted();
  model.jobStarted();
  model.jobEnded();
  EXPECT_TRUE(model.busy());
  EXPECT_FALSE(model.profileButtons().add);
  EXPECT_TRUE(model.profileButtons().reveal);
  model.jobEnded();
  model.jobEnded();  // one end too many changes nothing
  EXPECT_FALSE(model.busy());
  EXPECT_TRUE(model.profileButtons().add);
  EXPECT_FALSE(model.profileButtons().trash);  // nothing selected
}

TEST_F(SetupModelTest, InstallSummaries) {
  using Report = SorvaneRIPQueueAdmin::InstallReport;
  struct Case {
    Report report;
    std::size_t accepted;
    std::vector<std::string> skipped;
    std::string title;
    std::string message;
    bool complete;
  };
  const std::string listed = "They are in the Profile list of the printer's options the next time you open the Print dialog.";
  const std::vector<Case> cases{
      {{{"A", "B", "C"}, {}, false, ""}, 3, {}, "Added 3 profiles to SorvaneP900", listed, true},
      {{{"Warm"}, {}, true, ""}, 1, {}, "Added “Warm” to SorvaneP900",
       listed + "\n\nThe printer's own option list follows within half a minute.", true},
      {{{"A", "B"}, {{"refuse.sch", "made for escp2-p700"}}, false, ""}, 3, {"notes.txt: not a .sch, .quad or .sorvanecurves file"},
       "Added 2 of 3 profiles to SorvaneP900",
       listed + "\n\nNot added:\n• refuse.sch: made for Epson SureColor P700\n• notes.txt: not a .sch, .quad or "
                ".sorvanecurves file",
       false},
      {{{}, {}, false, "The SorvaneRIP tools are not installed on this computer."}, 2, {"x.txt: not a .sch, .quad or .sorvanecurves file"},
       "No profiles were added to SorvaneP900",
       "• x.txt: not a .sch, .quad or .sorvanecurves file\n\nDetails has the full report.", false},
  };
  for (const auto& c : cases) {
    const auto summary = SorvaneRIPSetupModel::installSummary(c.report, c.accepted, c.skipped, "SorvaneP900");
    EXPECT_EQ(summary.text.title, c.title);
    EXPECT_EQ(summary.text.message, c.message) << c.title;
    EXPECT_EQ(summary.complete, c.complete) << c.title;
  }
}

TEST_F(SetupModelTest, ConfirmationsNotesAndCells) {
  EXPECT_EQ(SorvaneRIPSetupModel::replaceConfirmation({"Warm"}, "P").title, "Replace “Warm” in P?");
  EXPECT_EQ(SorvaneRIPSetupModel::replaceConfirmation({"Warm"}, "P").message,
            "A profile with this name is installed already.\n\nThe new files take their place.");
  EXPECT_EQ(SorvaneRIPSetupModel::replaceConfirmation({"Warm", "Cold"}, "P").title, "Replace 2 profiles in P?");
  EXPECT_EQ(SorvaneRIPSetupModel::replaceConfirmation({"Warm", "Cold"}, "P").message,
            "Profiles with these names are installed already:\nWarm\nCold\n\nThe new files take their place.");

  EXPECT_EQ(SorvaneRIPSetupModel::removeConfirmation("P", 0).message, "It leaves every Print dialog.");
  EXPECT_EQ(SorvaneRIPSetupModel::removeConfirmation("P", 1).message,
            "It leaves every Print dialog. Its 1 profile stay in its folder unless you move the folder to the Trash; a "
            "printer added again under the same name finds them there.");
  EXPECT_TRUE(SorvaneRIPSetupModel::removeConfirmation("P", 3).message.find("Its 3 profiles stay") != std::string::npos);

  EXPECT_FALSE(SorvaneRIPSetupModel::trashNote({}));
  EXPECT_EQ(SorvaneRIPSetupModel::trashNote({"/c/Warm.sch"})->text,
            "“Warm” is in the Trash. Put it back from there to install it again.");
  EXPECT_EQ(SorvaneRIPSetupModel::trashNote({"/c/a.sch", "/c/b.quad"})->text,
            "2 profiles are in the Trash. Put them back from there to install them again.");

  using Outcome = SorvaneRIPQueueAdmin::Outcome;
  EXPECT_EQ(SorvaneRIPSetupModel::refreshListNote(Outcome{false, false, "P has a job printing or waiting"}, "P")->text,
            "P is printing, so its list is refreshed within half a minute, without disturbing the print.");
  EXPECT_EQ(SorvaneRIPSetupModel::refreshListNote(Outcome{true, false, ""}, "P")->text,
            "Checked just now. A profile the driver refuses shows in red, with the reason.");
  EXPECT_TRUE(SorvaneRIPSetupModel::refreshListNote(Outcome{false, true, ""}, "P")->text.starts_with(
      "SorvaneRIP refreshes the list by itself"));
  EXPECT_FALSE(SorvaneRIPSetupModel::refreshListNote(Outcome{false, false, "busy"}, "P"));

  SorvaneRIPInstalledProfile profile{"Warm_Tone", "/c/P/Warm Tone.sch", std::nullopt, "made for escp2-p700", true};
  auto status = SorvaneRIPSetupModel::profileCell(profile, "status", "");
  EXPECT_EQ(status.text, "Refused: made for Epson SureColor P700");
  EXPECT_EQ(status.tone, NoteTone::red);
  EXPECT_EQ(status.toolTip, status.text);
  const auto name = SorvaneRIPSetupModel::profileCell(profile, "name", "");
  EXPECT_EQ(name.text, "Warm Tone");
  EXPECT_TRUE(name.primary);
  EXPECT_EQ(name.toolTip, "Prints with SorvaneCurveSet=Warm_Tone");
  profile.refusal.reset();
  EXPECT_EQ(SorvaneRIPSetupModel::profileCell(profile, "status", "").text, "Not checked yet");
  profile.awaitingCheck = false;
  status = SorvaneRIPSetupModel::profileCell(profile, "status", "");
  EXPECT_EQ(status.text, "Ready");
  EXPECT_EQ(status.tone, NoteTone::green);

  EXPECT_EQ(SorvaneRIPSetupModel::failureMessage("\n  \n\t\n", 6),
            "The command failed without a message; Details has its output.");
  EXPECT_EQ(SorvaneRIPSetupModel::failureMessage("1\n2\n\n3\n4\n5\n6\n7\n8\n", 6), "3\n4\n5\n6\n7\n8");
}

TEST_F(SetupModelTest, ProfileFilesAreCheckedBeforeTheTool) {
  const auto queue = queueNamed("SorvaneP900", "escp2-p900", tree.curves());
  fs::create_directories(tree.curves() / "SorvaneP900");
  const auto addition = SorvaneRIPSetupModel::checkProfileFiles(
      {"/tmp/in/Neutral.QUAD", "/tmp/in/notes.txt", tree.curves() / "SorvaneP900/Warm.sch",
       tree.curves() / "SorvaneP900/../SorvaneP900/Cold.sch", "/tmp/in/Set.sorvanecurves"},
      queue);
  EXPECT_EQ(addition.accepted, (std::vector<fs::path>{"/tmp/in/Neutral.QUAD", "/tmp/in/Set.sorvanecurves"}));
  EXPECT_EQ(addition.skipped, (std::vector<std::string>{"notes.txt: not a .sch, .quad or .sorvanecurves file",
                                                        "Warm.sch: already in SorvaneP900",
                                                        "Cold.sch: already in SorvaneP900"}));
}

TEST_F(SetupModelTest, QueueInformationAndProfileSelection) {
  EXPECT_EQ(model.queueInfo().text, "Add a printer above, then its profiles here.");
  EXPECT_EQ(model.queueItems(), (std::vector<PopupItem>{{"No SorvaneRIP printers yet", -1, false, false, ""}}));

  model.queues = {queueNamed("SorvaneP900", "escp2-p900", tree.curves())};
  model.queueTag = 0;
  const fs::path folder = tree.curves() / "SorvaneP900";
  fs::create_directories(folder);
  for (const char* name : {"a.sch", "b.sch", "c.quad", "d.quad", "e.sorvanecurves"}) std::ofstream(folder / name) << "x";
  ASSERT_TRUE(model.reloadProfiles(true));
  ASSERT_EQ(model.profiles.size(), 5u);
  model.profiles[0].refusal = "ink LLK is missing";
  model.profiles[3].refusal = "made for escp2-p700";
  model.queueDevices = {{"sorvanep900", "usb://EPSON/SC-P900%20Series"}};
  EXPECT_EQ(model.queueInfo().text, "Epson SureColor P900 · USB · 5 profiles · 2 refused");
  EXPECT_EQ(model.queueInfoToolTip(), folder.string());
  model.queueDevices = {{"SorvaneP900", "file:///dev/null"}};
  EXPECT_EQ(model.queueInfo().text, "Epson SureColor P900 · no printer connected · 5 profiles · 2 refused");
  model.queueDevices = {};
  EXPECT_EQ(model.queueInfo().text, "Epson SureColor P900 · 5 profiles · 2 refused");

  // One refused profile chosen: a red note; a ready one brings the hint back.
  model.selectedRows = {0};
  model.profileSelectionChanged();
  EXPECT_EQ(model.profilesNote.tone, NoteTone::red);
  EXPECT_EQ(model.profilesNote.text, "“a” is refused: ink LLK is missing. It stays out of the Profile list until it is "
                                     "replaced with a file SorvaneRIP accepts.");
  model.selectedRows = {1};
  model.profileSelectionChanged();
  EXPECT_EQ(model.profilesNote, SorvaneRIPSetupModel::hintNote());
  model.profilesNote = {"Checked just now.", NoteTone::secondary};
  model.selectedRows = {2};
  model.profileSelectionChanged();
  EXPECT_EQ(model.profilesNote.text, "Checked just now.");

  // The selection follows the files through a reload; an unchanged list is left alone.
  model.selectedRows = {1, 4};
  fs::remove(folder / "a.sch");
  EXPECT_TRUE(model.reloadProfiles(false));
  ASSERT_EQ(model.profiles.size(), 4u);
  EXPECT_EQ(model.selectedRows, (std::vector<int>{0, 3}));
  EXPECT_FALSE(model.reloadProfiles(false));
}

TEST_F(SetupModelTest, StatusLine) {
  EXPECT_EQ(SorvaneRIPSetupModel::statusLine("2.4.1"), (Note{"SorvaneRIP 2.4.1 is installed on this computer.", NoteTone::secondary}));
  EXPECT_EQ(SorvaneRIPSetupModel::statusLine(std::nullopt).text, "SorvaneRIP is installed on this computer.");
  tree.removeTools();
  EXPECT_EQ(SorvaneRIPSetupModel::statusLine("2.4.1"),
            (Note{"SorvaneRIP is not installed on this computer. Open the SorvaneRIP installer package first, then come "
                  "back to this window.",
                  NoteTone::red}));
  EXPECT_EQ(model.queueInfo().text, "");
}
