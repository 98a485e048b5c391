// The layout window's media presets and job restore against the shared store
// and a private print system.
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobReopening.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryEnvironment.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Store/MediaPresetStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/print/PrintTicket.hpp"
#include "platform/ui/AlertDialog.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Store/StoreTestSupport.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// Closes each open scene window. topLevelWidgets() returns a list of its own, so closing a window
// does not disturb the loop.
void closeAll() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top)) window->close();
  TestHarness::pump();
  // Qt does not run deferred deletions in an ordinary pass over the events made outside the loop
  // that posted them, so they are sent explicitly to have the closed windows gone before the next
  // test.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The common starting ticket: A4 in points at 1440dpi, with only the printer varying. Since its
// values are fixed, a test can also compare a whole ticket with a fresh one.
platform::PrintInfo ticketFor(const std::string& printer) {
  platform::PrintInfo info;
  info.printerName = printer;
  info.paperName = "A4";
  info.localizedPaperName = "A4";
  info.paperSize = {595, 842};
  // Origin and size of the printable area: 595 - 559 leaves 18 points at each side, and 842 - 770
  // leaves 36 at top and bottom.
  info.imageablePageBounds = {18, 36, 559, 770};
  info.printSettings["Resolution"] = std::string("1440dpi");
  return info;
}

std::vector<std::string> messages(const platform::ScriptedPresenter& presenter) {
  std::vector<std::string> out;
  for (const auto& alert : presenter.alertsShown()) out.push_back(alert.messageText);
  return out;
}

// Runs one layout window against a store file and a print system of its own. Tests script the
// answers first, then pick menu items or call the controller, and check three places: the alerts
// shown, the controller's ticket or sheet, and the rows in the store file.
struct PresetWindowTest : ::testing::Test {
  platform::ScriptedPresenter presenter;
  testsupport::CupsRig rig;
  fs::path storeFile = testsupport::temporaryHome() / "store.sqlite";
  // A copy of the global feature set, taken before the test can change it and put back in
  // TearDown.
  SorvaneFeatureSet features = SorvaneFeatureSet::current();
  SheetLayoutViewController* controller = nullptr;

  void SetUp() override {
    // The store keeps the first database a process opens: after another
    // test, this one runs alone in a child of its own.
    if (SorvaneStore::shared().database() && testsupport::ranInAProcessOfItsOwn())
      GTEST_SKIP() << "ran in a process of its own";
    // "Studio" is the queue that exists here. Tickets naming "Gone" find no printer, which is how
    // the tests bring about drift.
    rig.addRawQueue("Studio");
    platform::setDefaultPresenters(&presenter, &presenter);
    // A null domain: the window has to work without one.
    SheetLayoutViewController::domainFactory = [](SheetLayoutViewController&) {
      return std::shared_ptr<SheetLayoutDomainIntegrating>();
    };
    // The scene is registered and the store opened before the window is shown, so both are ready
    // when it loads.
    SheetLayoutViewController::registerScene();
    SorvaneStore::shared().configure("Velinor", storeFile);
    controller = SheetLayoutWindowLauncher::showLayoutWindow();
    ASSERT_TRUE(controller);
    controller->printInfo = ticketFor("Studio");
    TestHarness::pump();
  }
  void TearDown() override {
    TestHarness::pump();
    // Closing a sheet that holds images asks a question, so the answer is queued before
    // closeAll(). The controller is null when SetUp skipped the test.
    if (controller && !controller->sheetView()->model().document().images.empty()) presenter.answerAlert("Close");
    closeAll();
    SheetLayoutViewController::domainFactory = nullptr;
    SorvaneFeatureSet::current() = features;
    // An alert that no test scripted fails here. The message is evaluated only on failure, so
    // front() is not called on an empty list.
    EXPECT_TRUE(presenter.unexpected().empty()) << presenter.unexpected().front();
  }

  // Setting the index from code does not emit activated(), which Qt keeps for the user's own
  // choice, so the signal is sent by hand.
  void choose(const std::string& title) {
    auto* popUp = controller->mediaPresetPopUp;
    const int index = popUp->findText(QString::fromStdString(title));
    ASSERT_GE(index, 0) << title;
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
  }
  // The same name also stands in the menu as the item that applies the preset. The search
  // therefore goes by the submenu roles stored on each item, not by its text.
  void chooseDelete(const std::string& name) {
    auto* popUp = controller->mediaPresetPopUp;
    for (int i = 0; i < popUp->count(); ++i)
      if (popUp->itemData(i, SheetLayoutViewController::submenuParentRole).toString() == "Delete Preset" &&
          popUp->itemData(i, SheetLayoutViewController::submenuTitleRole).toString().toStdString() == name) {
        popUp->setCurrentIndex(i);
        emit popUp->activated(i);
        return;
      }
    ADD_FAILURE() << "no delete item for " << name;
  }
  // Saves under the typed name; followUp answers the next alert (Replace, a failure).
  void save(const std::string& typed, const std::optional<std::string>& followUp = std::nullopt) {
    presenter.answerAlert("Save", false, {typed});
    if (followUp) presenter.answerAlert(*followUp);
    choose("Save Current Settings as Preset\u2026");
  }
};

}  // namespace

TEST_F(PresetWindowTest, SavesAppliesAndDeletesPresets) {
  // A blank name saves nothing and says nothing.
  save("   \n");
  // The count is read from the file by a separate SQLite tool, so it shows what was really written
  // and not what the program remembers.
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT count(*) FROM presets"), "0\n");
  EXPECT_EQ(messages(presenter), (std::vector<std::string>{"Save Media Preset"}));
  // The name field starts with the paper's name from the current ticket.
  EXPECT_EQ(presenter.alertsShown()[0].textFields.at(0).initialValue, "A4");

  // Spaces around the name are trimmed, both in the store and in the menu.
  save("  Baryta  ");
  EXPECT_EQ(controller->mediaPresetPopUp->currentText(), "Baryta");
  controller->mediaPresetPopUp->showPopup();
  TestHarness::pump();
  const auto shot = testsupport::temporaryHome() / "preset-menu.png";
  // An open combo box list is a window of its own, so the picture is taken of the view's window.
  EXPECT_TRUE(TestHarness::saveScreenshot(controller->mediaPresetPopUp->view()->window(), shot));
  if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    fs::copy_file(shot, fs::path(folder) / "preset-menu.png", fs::copy_options::overwrite_existing);
  controller->mediaPresetPopUp->hidePopup();
  // The paper column joins the name and the size in points. The final 1 says that no colour
  // profile was stored.
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT name, paper_size, quality, profile IS NULL FROM presets"),
            "Baryta|A4 (595x842 pt)|1440dpi|1\n");
  // The stored ticket is the print layer's JSON, readable by any tool.
  const fs::path blob = testsupport::temporaryHome() / "blob.json";
  // writefile() in the SQLite shell writes the blob's bytes unchanged, so jq reads just what the
  // store holds.
  storetest::sqlite3(storeFile, "SELECT writefile('" + blob.string() + "', vendor_blob) FROM presets");
  platform::ProcessRequest jq;
  jq.executable = "/usr/bin/jq";
  jq.arguments = {"-r", "[.version, .printer, .settings.Resolution] | @tsv", blob.string()};
  const auto read = platform::runProcess(jq);
  EXPECT_EQ(read.exitStatus, 0) << read.standardError;
  EXPECT_EQ(read.standardOutput, "1\tStudio\t1440dpi\n");

  // Saving the name again asks, and Replace keeps one row with the new settings.
  controller->printInfo.printSettings["Resolution"] = std::string("2880dpi");
  save("Baryta", "Cancel");
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT quality FROM presets"), "1440dpi\n");
  save("Baryta", "Replace");
  EXPECT_EQ(messages(presenter).back(), "Replace \u201C" "Baryta\u201D?");
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT count(*), quality FROM presets"), "1|2880dpi\n");

  // Applying a preset that matches takes its ticket without asking.
  const auto alertsBefore = presenter.alertsShown().size();
  // The ticket is emptied of its settings first, so a resolution of 2880dpi can only have come
  // from the preset.
  controller->printInfo = ticketFor("Studio");
  controller->printInfo.printSettings.clear();
  choose("Baryta");
  EXPECT_EQ(presenter.alertsShown().size(), alertsBefore);
  EXPECT_EQ(controller->printInfo.textSetting("Resolution"), "2880dpi");
  EXPECT_EQ(controller->mediaPresetPopUp->currentText(), "Baryta");
  // The resting item does nothing.
  choose("Media Preset\u2026");
  EXPECT_EQ(presenter.alertsShown().size(), alertsBefore);

  // Delete asks; Cancel keeps the row, Delete removes it.
  presenter.answerAlert("Cancel");
  // The answer queued just before decides the outcome: after Cancel the count is still 1, after
  // Delete it is 0 and the name has left the menu too.
  chooseDelete("Baryta");
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT count(*) FROM presets"), "1\n");
  presenter.answerAlert("Delete");
  chooseDelete("Baryta");
  EXPECT_EQ(messages(presenter).back(), "Delete preset \u201C" "Baryta\u201D?");
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT count(*) FROM presets"), "0\n");
  EXPECT_EQ(controller->mediaPresetPopUp->findText("Baryta"), -1);
}

TEST_F(PresetWindowTest, ApplyWarnsAboutDriftAndRefusesForeignTickets) {
  // A preset saved for a printer that has since gone.
  MediaPresetStore store(SorvaneStore::shared().requireDatabase());
  // These presets go straight into the store, past the window, so the menu has to be rebuilt
  // before they can be chosen.
  store.save(MediaPresetCapture::preset("Old Printer", ticketFor("Gone"), "Printer Managed", std::nullopt));
  MediaPreset foreign("Imported");
  foreign.vendorBlob = std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0, 1, 2};
  store.save(foreign);
  MediaPreset newer("Newer");
  // Well-formed JSON that names an existing queue, but with version 2 where tickets saved here
  // carry 1.
  const std::string json = R"({"version": 2, "printer": "Studio"})";
  newer.vendorBlob = std::vector<std::uint8_t>(json.begin(), json.end());
  store.save(newer);
  controller->rebuildMediaPresetMenu();
  // A copy of the whole ticket, to show that a cancelled or refused preset changes no part of it.
  const auto before = controller->printInfo;

  presenter.answerAlert("Cancel");
  choose("Old Printer");
  const auto alert = presenter.alertsShown().back();
  EXPECT_EQ(alert.messageText, "Preset no longer matches its saved record");
  EXPECT_EQ(alert.informativeText,
            "\u201COld Printer\u201D:\n\n\u2022 Printer \"Gone\" is not available on this computer.\n\nApplying it "
            "may print with the wrong settings.");
  // Cancel leaves the ticket alone and sends the menu back to its resting item at index 0.
  EXPECT_EQ(controller->printInfo, before);
  EXPECT_EQ(controller->mediaPresetPopUp->currentIndex(), 0);

  presenter.answerAlert("Apply Anyway");
  choose("Old Printer");
  // Apply Anyway takes the recorded ticket even though its printer does not exist.
  EXPECT_EQ(controller->printInfo.printerName, "Gone");

  // Only the print layer's own ticket reads; anything else is refused as unreadable.
  controller->printInfo = before;
  for (const std::string name : {"Imported", "Newer"}) {
    presenter.answerAlert("OK");
    // Each unreadable preset gives one alert with only OK, so there is no way to apply it anyway.
    choose(name);
    EXPECT_EQ(presenter.alertsShown().back().messageText, "Preset ticket unreadable");
    EXPECT_EQ(presenter.alertsShown().back().informativeText,
              "\u201C" + name +
                  "\u201D has no readable driver ticket (it may have been saved by a newer version). Delete it and "
                  "save the preset again.");
    EXPECT_EQ(controller->printInfo, before);
    EXPECT_EQ(controller->mediaPresetPopUp->currentIndex(), 0);
  }
}

TEST_F(PresetWindowTest, ColorHandlingFollowsThePresetOnlyWithPixelPathColor) {
  const fs::path icc = testsupport::temporaryHome() / "Baryta.icc";
  // The contents are no real profile. Saving and applying here need only a file at that path.
  platform::writeFileAtomically(icc, std::string("profile"));
  auto& model = controller->sheetView()->model();
  model.mutateDocument([&](SheetDocument& d) {
    d.layout.pixelColorMode = PixelColorMode::appManagedRGB;
    d.layout.colorProfilePath = icc.string();
    d.layout.colorIntent = SorvaneRenderingIntent::saturation;
  });
  save("Managed");
  EXPECT_EQ(storetest::sqlite3(storeFile, "SELECT profile, intent FROM presets"), icc.string() + "|saturation\n");

  // The layout is moved away from the saved colour settings, so a later change shows that the
  // preset was what set them.
  model.mutateDocument([](SheetDocument& d) {
    d.layout.pixelColorMode = PixelColorMode::grayGamma22;
    d.layout.colorProfilePath.reset();
  });
  // With the feature off, the preset still applies, but the layout keeps its grey mode.
  choose("Managed");
  EXPECT_EQ(model.document().layout.pixelColorMode, PixelColorMode::grayGamma22);

  // This switch is global to the process; TearDown restores the copy taken earlier.
  SorvaneFeatureSet::current().pixelPathColor = true;
  choose("Managed");
  EXPECT_EQ(model.document().layout.pixelColorMode, PixelColorMode::appManagedRGB);
  EXPECT_EQ(model.document().layout.colorProfilePath, icc.string());

  // With the profile file gone, the preset cannot be managed by the app. The user is told, and the
  // mode falls back to printer-managed colour.
  fs::remove(icc);
  presenter.answerAlert("OK");
  choose("Managed");
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Color profile not found");
  EXPECT_EQ(model.document().layout.pixelColorMode, PixelColorMode::printerManagedRGB);
}

TEST_F(PresetWindowTest, StoreFailuresAreReportedNotSwallowed) {
  // Dropping the table under the open store makes the save, the read and the delete below fail in
  // SQL.
  storetest::sqlite3(storeFile, "DROP TABLE presets");
  save("Baryta", "OK");
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Preset not saved");
  EXPECT_FALSE(presenter.alertsShown().back().informativeText.empty());
  presenter.answerAlert("OK");
  // The save failed, so the menu has no such item to choose and the controller is called directly.
  controller->applyMediaPreset("Baryta");
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Preset failed");
  // Two answers in order: the first confirms the deletion, the second closes the report that it
  // failed.
  presenter.answerAlert("Delete");
  presenter.answerAlert("OK");
  controller->deleteMediaPresetItem("Baryta");
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Delete failed");
  // None of the three failures touched the current ticket.
  EXPECT_EQ(controller->printInfo, ticketFor("Studio"));
}

// Runs without the fixture, because the shared store must not be open in this process. Saving and
// applying then each show one alert and go no further.
TEST(PresetWindowNoStore, SaysPresetsAreUnavailable) {
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  SheetLayoutViewController controller;
  controller.loadViewIfNeeded();
  presenter.answerAlert("OK");
  controller.saveCurrentSettingsAsPreset();
  presenter.answerAlert("OK");
  controller.applyMediaPreset("Any");
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  for (const auto& alert : presenter.alertsShown()) {
    EXPECT_EQ(alert.messageText, "Presets unavailable");
    EXPECT_EQ(alert.informativeText, "The shared Sorvane store is not open.");
  }
  platform::setDefaultPresenters(nullptr, nullptr);
}

namespace {

// A recorded placement 144 points square with only x varying. At 36, 200 and 360 the squares do
// not overlap: they end at 180, 344 and 504, inside the 595 points of A4.
PrintJobImage imageRow(const fs::path& file, double x) {
  PrintJobImage row;
  row.filePath = file.string();
  row.x = x;
  row.y = 100;
  row.w = 144;
  row.h = 144;
  return row;
}

// Stores the ticket as its encoded bytes, as a printed job would have it. Without a ticket the
// blob stays unset, and the output mode is left for the test to fill in.
PrintJobRecord recordedJob(const std::optional<platform::PrintInfo>& ticket) {
  PrintJobRecord job;
  job.jobName = "a + 2 more";
  job.paperSize = "A4 (595x842 pt)";
  job.quality = "1440dpi";
  if (ticket) {
    const auto text = platform::encodePrintTicket(*ticket);
    job.vendorBlob = std::vector<std::uint8_t>(text.begin(), text.end());
  }
  return job;
}

// Names come from the document, so placeholders for files that do not exist are listed too.
std::vector<std::string> fileNames(const SheetViewModel& model) {
  std::vector<std::string> out;
  for (const auto& image : model.document().images) out.push_back(image.sourceURL.filename().string());
  return out;
}

}  // namespace

TEST_F(PresetWindowTest, RestoredJobShowsDriftAndMissingFiles) {
  auto& model = controller->sheetView()->model();
  // Only a.tif is written to disk; the other two rows point at paths with no file.
  const auto a = sheettest::grayImage("a.tif", 40, 40);
  const auto home = testsupport::temporaryHome();
  const std::vector<PrintJobImage> rows{imageRow(a, 36), imageRow(home / "gone-b.tif", 200),
                                        imageRow(home / "gone-c.tif", 360)};
  // A sheet with one selected image, so that undo has both contents and a selection to bring back.
  model.mutateDocument([&](SheetDocument& d) { d.images = {sheettest::placed({0, 0, 50, 50}, a)}; });
  const auto previousIDs = model.document().images.front().id();
  model.setSelection({previousIDs}, previousIDs);

  // The recorded printer is gone: the user is asked, and keeps the current ticket.
  auto job = recordedJob(ticketFor("Gone"));
  job.outputMode = "qtrPositive";
  // Both answers are queued ahead: the first is used while the job is being restored, the second
  // when the preload reports the missing files.
  presenter.answerAlert("Restore Without Settings");
  presenter.answerAlert("OK");
  controller->restoreJob(job, rows);
  ASSERT_GE(presenter.alertsShown().size(), 1u);
  const auto drift = presenter.alertsShown()[0];
  EXPECT_EQ(drift.messageText, "Job settings no longer match this computer");
  EXPECT_EQ(drift.informativeText,
            "• Printer \"Gone\" is not available on this computer.\n\nApply the recorded print settings anyway? "
            "(The layout restores either way.)");
  // The button that keeps the current settings comes first, at index 0.
  EXPECT_EQ(drift.buttons, (std::vector<std::string>{"Restore Without Settings", "Apply Anyway"}));
  // Declining the settings keeps the current printer only; the output mode and the images come
  // from the job all the same.
  EXPECT_EQ(controller->printInfo.printerName, "Studio");
  EXPECT_EQ(model.document().layout.outputMode, SheetOutputMode::qtrPositive);
  EXPECT_EQ(fileNames(model), (std::vector<std::string>{"a.tif", "gone-b.tif", "gone-c.tif"}));
  EXPECT_TRUE(model.selectedIDs().empty());
  EXPECT_EQ(controller->imageQueueTableView->count(), 3);

  // The two missing files are named in sheet order once the preload ends.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2; }));
  const auto missing = presenter.alertsShown()[1];
  EXPECT_EQ(missing.messageText, "Some source files were not found");
  EXPECT_EQ(missing.informativeText,
            "These placements were restored as placeholders — relink or replace them before printing:\n\n"
            "• gone-b.tif\n• gone-c.tif");
  EXPECT_EQ(model.document().images.size(), 3u);

  // One undo step brings back the previous sheet and its selection.
  auto* undo = controller->undoManager();
  EXPECT_EQ(undo->undoActionName(), "Reopen Job");
  undo->undo();
  EXPECT_EQ(fileNames(model), (std::vector<std::string>{"a.tif"}));
  // The id is the same as before, so undo restores the same image and not just another one of the
  // same file.
  EXPECT_EQ(model.anchorID(), previousIDs);
  EXPECT_EQ(undo->redoActionName(), "Reopen Job");

  // Apply Anyway takes the recorded ticket.
  presenter.answerAlert("Apply Anyway");
  // The one row's file exists, so the drift question is the only alert; a report of missing files
  // would fail in TearDown.
  controller->restoreJob(job, {imageRow(a, 36)});
  EXPECT_EQ(controller->printInfo.printerName, "Gone");
  TestHarness::pump();
}

TEST_F(PresetWindowTest, RestoreWithMatchingForeignOrNoTicket) {
  auto& model = controller->sheetView()->model();
  const auto a = sheettest::grayImage("a.tif", 40, 40);
  auto matching = ticketFor("Studio");
  matching.printSettings["Resolution"] = std::string("1440dpi");
  controller->printInfo = ticketFor("Studio");
  // Starting at 612 by 792 makes the job's 595 visible, first in the ticket and then in the
  // layout, which follows it.
  controller->printInfo.paperSize = {612, 792};
  controller->printInfo.imageablePageBounds = {0, 0, 612, 792};

  // A ticket that matches this computer is taken without a question.
  controller->restoreJob(recordedJob(matching), {imageRow(a, 36)});
  TestHarness::pump();
  EXPECT_EQ(controller->printInfo.paperSize.width, 595);
  EXPECT_EQ(model.document().layout.paperSize.width, 595);
  EXPECT_TRUE(presenter.alertsShown().empty());

  // An archive of another system is no ticket: the layout restores without it, silently.
  auto foreign = recordedJob(std::nullopt);
  foreign.vendorBlob = std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xd4, 1};
  controller->printInfo.paperSize = {612, 792};
  // A blob that does not read as a ticket raises no alert here, unlike a preset's, and the paper
  // width stays 612. The same file in two rows gives two placements.
  controller->restoreJob(foreign, {imageRow(a, 36), imageRow(a, 200)});
  TestHarness::pump();
  EXPECT_EQ(controller->printInfo.paperSize.width, 612);
  EXPECT_EQ(model.document().images.size(), 2u);

  // A mode this product does not offer is refused with a warning.
  auto positive = recordedJob(std::nullopt);
  positive.outputMode = "positivePrint";
  presenter.answerAlert("OK");
  // The empty row list clears the sheet and the refused mode leaves negative film in place. As two
  // images were on the sheet before, this is still a step that can be undone.
  controller->restoreJob(positive, {});
  TestHarness::pump();
  ASSERT_FALSE(presenter.alertsShown().empty());
  EXPECT_EQ(presenter.alertsShown().back().messageText, "This job printed in a mode this app does not offer");
  EXPECT_EQ(presenter.alertsShown().back().informativeText,
            "It printed as Positive print; this app prints as Negative film. The layout was restored in the current "
            "mode — check the result before printing.");
  EXPECT_EQ(model.document().layout.outputMode, SheetOutputMode::negativeFilm);
  EXPECT_TRUE(model.document().images.empty());
  EXPECT_EQ(controller->undoManager()->undoActionName(), "Reopen Job");

  // Reopening a job without images on an empty sheet registers nothing.
  controller->undoManager()->removeAllActions();
  // The sheet is already empty and the job brings nothing, so there is no change to undo.
  controller->restoreJob(recordedJob(std::nullopt), {});
  EXPECT_FALSE(controller->undoManager()->canUndo());
  TestHarness::pump();
}

// Reopen in the history window, its question answered in a real alert: the
// layout ends in front, not the history the alert was shown over.
TEST_F(PresetWindowTest, AJobReopenedAfterAQuestionLeavesTheLayoutInFront) {
  const auto a = sheettest::grayImage("a.tif", 40, 40);
  installPrintJobReopening();
  // The job goes straight into the shared store, and the history window reads it from there. Its
  // printer is missing, so reopening has to ask.
  PrintJobStore(SorvaneStore::shared().requireDatabase()).insert(recordedJob(ticketFor("Gone")), {imageRow(a, 36)});
  PrintHistoryWindowLauncher::registerScene();
  auto* history = PrintHistoryWindowLauncher::showPrintHistory();
  ASSERT_NE(history, nullptr);
  auto* table = history->findChild<QTableWidget*>("jobsTableView");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == 1; }));
  table->selectRow(0);
  // The history must really be in front first, or finding the layout in front later would prove
  // nothing.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return history->isActiveWindow(); }));

  platform::QtAlertPresenter alerts;
  platform::setDefaultPresenters(&alerts, &presenter);
  std::string asked;
  // The answer is set up before the click, because the alert runs inside click(), which returns
  // only once the dialog has been answered.
  TestHarness::answerNextDialog([&](QDialog* dialog) {
    auto* alert = qobject_cast<platform::AlertDialog*>(dialog);
    ASSERT_NE(alert, nullptr);
    asked = alert->findChild<QWidget*>("AlertMessage")->property("text").toString().toStdString();
    alert->button(0)->click();  // "Restore Without Settings"
  });
  history->findChild<QPushButton*>("reopenButton")->click();
  // The scripted presenter takes over again before alerts goes out of scope, and TearDown's Close
  // answer depends on it.
  platform::setDefaultPresenters(&presenter, &presenter);
  EXPECT_EQ(asked, "Job settings no longer match this computer");
  EXPECT_EQ(controller->sheetView()->model().document().images.size(), 1u);
  // Names the active window for the failure messages, or "none" if no window is active.
  const auto front = [] {
    auto* active = QApplication::activeWindow();
    return active ? active->windowTitle().toStdString() : std::string("none");
  };
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->isActiveWindow(); })) << front();
  // Here the timeout is the pass: for a full second the layout must not lose its place in front,
  // which catches a late switch back to the history.
  EXPECT_FALSE(TestHarness::waitUntil([&] { return !controller->isActiveWindow(); }, std::chrono::seconds(1)))
      << front();
  // The reopening handler is global, so it is removed before the next test.
  PrintJobReopening::install(nullptr);
}

TEST_F(PresetWindowTest, HistoryReopenGoesToTheLayoutWindow) {
  const auto a = sheettest::grayImage("a.tif", 40, 40);
  installPrintJobReopening();
  // The environment is asked for after the handler is installed, and its reopen link must then be
  // set. The test calls the link directly, with no history window open.
  auto environment = PrintHistoryEnvironment::application();
  ASSERT_TRUE(environment.links.reopen);
  environment.links.reopen(recordedJob(std::nullopt), {imageRow(a, 36)});
  // The launcher returns the window already open, so the job went into that one and not a second.
  EXPECT_EQ(SheetLayoutWindowLauncher::showLayoutWindow(), controller);
  EXPECT_EQ(controller->sheetView()->model().document().images.size(), 1u);
  PrintJobReopening::install(nullptr);
  TestHarness::pump();
}
