/*
 * Drives the Print History window through its widgets, with a temporary store behind it and hooks
 * that record reopened jobs and revealed files. Tests find widgets by object name, act on them as
 * a user would, then compare the widgets with the stored rows. Alerts and panels are answered by a
 * scripted presenter whose answers must be queued before the click that needs them. Work that
 * finishes later, such as filling a long table, is awaited by running the event loop until a
 * condition holds.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryTransfer.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryEnvironment.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "platform/core/Files.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"
#include "tests/app/PrintQueue/WindowTestSupport.hpp"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using app::PrintHistoryViewController;
using app::PrintHistoryWindowLauncher;
using platform::TestHarness;

class PrintHistoryWindowTest : public printqueuetest::StoreFixture {
 protected:
  // The environment and presenters have to be in place before a test opens a window, since the
  // window takes its database, hooks and alerts from them.
  void SetUp() override {
    StoreFixture::SetUp();
    PrintHistoryWindowLauncher::registerScene();
    platform::setDefaultPresenters(&presenter_, &presenter_);
    app::PrintHistoryEnvironment environment;
    environment.database = [this] { return database(); };
    // Without a batch queue the window hides its add-to-queue button, which the first test checks.
    environment.batchQueue = false;
    environment.links.reopen = [this](const app::PrintJobRecord& job, const std::vector<app::PrintJobImage>&) {
      reopened_.push_back(*job.id);
    };
    environment.revealFile = [this](const std::filesystem::path& file) { revealed_.push_back(file); };
    // The context passed here has no reload callback, so the refresh of the open table that the
    // import test expects has to come from the window's side.
    environment.importHistory = [this](QWidget* window) {
      PrintHistoryWindowLauncher::importHistory(window, context());
    };
    PrintHistoryViewController::setEnvironment(&environment);
  }
  // Windows are closed first, and the event loop run once, while the environment and presenter
  // they may still call are in place. Only then are both unset, because their hooks and pointers
  // refer to this fixture.
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) top->close();
    TestHarness::pump();
    PrintHistoryViewController::setEnvironment(nullptr);
    platform::setDefaultPresenters(nullptr, nullptr);
    // The streamed front() is evaluated only when the check fails, so it is not reached with an
    // empty list.
    EXPECT_TRUE(presenter_.unexpected().empty()) << presenter_.unexpected().front();
  }

  app::PrintHistoryTransfer::Context context() {
    app::PrintHistoryTransfer::Context context;
    context.database = database();
    context.sourceApp = "Velinor";
    context.alerts = &presenter_;
    context.panels = &presenter_;
    return context;
  }

  template <class W>
  static W* child(QWidget* c, const char* name) {
    return printqueuetest::child<W>(c, name);
  }
  static QString cell(QWidget* c, int row, int column) { return printqueuetest::cell(c, "jobsTableView", row, column); }
  // Replaces the whole text as typing over a selection would. Changing a field from code does not
  // raise editingFinished, which normally comes from Return or from losing focus, so it is emitted
  // by hand to make the window save.
  static void edit(QWidget* c, const char* name, const QString& text) {
    auto* field = child<QLineEdit>(c, name);
    field->setFocus();
    field->selectAll();
    field->insert(text);
    emit field->editingFinished();
  }
  // Compares the full item text, so a title that ends in an ellipsis must be given with it.
  static QAction* action(QMenu* menu, const QString& title) {
    for (auto* item : menu->actions())
      if (item->text() == title) return item;
    ADD_FAILURE() << "no item " << title.toStdString();
    return nullptr;
  }
  static void screenshot(QWidget* widget, const std::string& name) { printqueuetest::screenshot(widget, name); }

  platform::ScriptedPresenter presenter_;
  std::vector<std::int64_t> reopened_;
  std::vector<std::filesystem::path> revealed_;
};

// Encodes a small plain picture as JPEG bytes, the form in which thumbnails are stored. The buffer
// writes into the byte array, which is copied out at the end.
std::vector<std::uint8_t> jpegOf(const QColor& color) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 80);
  return {bytes.begin(), bytes.end()};
}

TEST_F(PrintHistoryWindowTest, SearchLabelEditReopenAndDelete) {
  auto harbour = job("Harbour at dawn");
  harbour.clientName = "Keller";
  harbour.paperSize = "Letter (612x792 pt)";
  harbour.mediaName = "Premium Luster";
  harbour.quality = "High";
  harbour.outputMode = "negativeFilm";
  harbour.sheetThumbnail = jpegOf(QColor(90, 90, 90));
  auto placed = image("/photos/harbour.tif");
  placed.contentHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  placed.scale = 100;
  placed.thumbnail = jpegOf(QColor(200, 200, 200));
  const auto harbourID = *jobs().insert(harbour, {placed, image("/photos/pier.tif")}).id;
  auto forest = job("Forest");
  // Two hours newer than the other job, so Forest takes row 0 in a list sorted newest first.
  forest.createdAt += std::chrono::hours(2);
  forest.status = "failed";
  forest.failedReason = "out of paper";
  jobs().insert(forest, {});

  auto* controller = PrintHistoryWindowLauncher::showPrintHistory();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(PrintHistoryWindowLauncher::showPrintHistory(), controller);  // one window at most
  EXPECT_EQ(controller->window()->windowTitle(), "Print History");
  auto* table = child<QTableWidget>(controller, "jobsTableView");
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(cell(controller, 0, 3), "Forest");
  // Opening the window selects nothing, so the details show a prompt and the buttons that need a
  // job are disabled.
  EXPECT_EQ(child<QLabel>(controller, "technicalLabel")->text(), "Select a job.");
  EXPECT_FALSE(child<QPushButton>(controller, "reopenButton")->isEnabled());
  EXPECT_FALSE(child<QPushButton>(controller, "addToQueueButton")->isVisible());

  // Search, then pick the one job found.
  child<QLineEdit>(controller, "searchField")->setText("keller");
  // The word is found in the client name, not the job name, and case is ignored: \"keller\"
  // matches \"Keller\".
  ASSERT_EQ(table->rowCount(), 1);
  table->selectRow(0);
  EXPECT_TRUE(child<QPushButton>(controller, "deleteButton")->isEnabled());
  EXPECT_EQ(child<QLineEdit>(controller, "clientField")->text(), "Keller");
  EXPECT_TRUE(child<QLabel>(controller, "technicalLabel")->text().startsWith("Printed: "));
  // The stored value negativeFilm is shown as readable text.
  EXPECT_TRUE(child<QLabel>(controller, "technicalLabel")->text().contains("Output: Negative film"));
  EXPECT_EQ(child<QTableWidget>(controller, "imagesTableView")->rowCount(), 2);
  // The table shows only the first 8 of the hash's 64 characters.
  EXPECT_EQ(child<QTableWidget>(controller, "imagesTableView")->item(0, 3)->text(), "9f86d081");

  // Favourite and colour through the context menu.
  auto menu = controller->makeJobsMenu(0);
  action(menu.get(), "Add to Favorites")->trigger();
  // A new menu is built after the change, and assigning it destroys the previous one, so actions
  // taken from the old menu must not be used past this point.
  menu = controller->makeJobsMenu(0);
  auto* colors = action(menu.get(), "Color")->menu();
  ASSERT_NE(colors, nullptr);
  action(colors, "Yellow")->trigger();
  EXPECT_TRUE(jobs().job(harbourID)->isFavorite);
  // Yellow is label 3, which is why its name is the third field, index 2, in the rename alert
  // below.
  EXPECT_EQ(jobs().job(harbourID)->colorLabel, 3);
  auto* favorite = qobject_cast<QLabel*>(table->cellWidget(0, 1));
  ASSERT_NE(favorite, nullptr);
  // The two byte sequences are UTF-8 for a black star and a filled circle: one cell shows both the
  // favourite mark and the colour label.
  EXPECT_TRUE(favorite->text().contains("\xE2\x98\x85"));
  EXPECT_TRUE(favorite->text().contains("\xE2\x97\x8F"));
  EXPECT_EQ(favorite->toolTip(), "Yellow");
  // Both changes redraw the row, and the selection must survive that.
  EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);

  // Rename the colours through the alert's fields.
  presenter_.answerAlert("Save", false, {"", "", "  Portfolio ", "", "", "", ""});
  menu = controller->makeJobsMenu(0);
  action(action(menu.get(), "Color")->menu(), "Rename Colors\xE2\x80\xA6")->trigger();
  // The alert may appear only after trigger() has returned, so it is awaited, and the pump then
  // lets the answer be acted on.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  TestHarness::pump();
  EXPECT_EQ(presenter_.alertsShown()[0].messageText, "Name Color Categories");
  EXPECT_EQ(presenter_.alertsShown()[0].textFields[2].placeholder, "Yellow");
  // The name was entered with spaces around it and is stored trimmed. The open table picks it up
  // as well, as the tooltip shows.
  EXPECT_EQ(app::ColorLabelStore::name(3), "Portfolio");
  EXPECT_EQ(qobject_cast<QLabel*>(table->cellWidget(0, 1))->toolTip(), "Portfolio");

  // Edit the card: business names the client.
  edit(controller, "businessField", "Keller Fine Art");
  edit(controller, "notesField", "matte, 2 copies");
  // The card was called Keller and had no business. Entering one renames the client, and the
  // client field must follow without the job being selected again.
  EXPECT_EQ(jobs().client(harbourID)->name, "Keller Fine Art");
  EXPECT_EQ(jobs().job(harbourID)->notes, "matte, 2 copies");
  EXPECT_EQ(child<QLineEdit>(controller, "clientField")->text(), "Keller Fine Art");
  screenshot(controller, "print-history.png");

  child<QPushButton>(controller, "reopenButton")->click();
  // Exactly one call with the selected job's id, so a single click must not reopen it twice.
  EXPECT_EQ(reopened_, std::vector<std::int64_t>{harbourID});

  // Delete after confirming; cancel keeps it.
  presenter_.answerAlert("Cancel");
  child<QPushButton>(controller, "deleteButton")->click();
  // Alerts are counted from the start of the test: the rename alert was the first, this is the
  // second.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 2; }));
  TestHarness::pump();
  EXPECT_EQ(presenter_.alertsShown()[1].messageText, "Delete \xE2\x80\x9CHarbour at dawn\xE2\x80\x9D from history?");
  EXPECT_TRUE(jobs().job(harbourID).has_value());
  presenter_.answerAlert("Delete");
  child<QPushButton>(controller, "deleteButton")->click();
  // Waits for the row to leave the store, since the deletion happens after the alert has been
  // answered and not within click().
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !jobs().job(harbourID).has_value(); }));
  TestHarness::pump();
  // Forest is still stored, but the search for \"keller\" is still active and hides it.
  EXPECT_EQ(table->rowCount(), 0);
  // Both placements belonged to the deleted job and must go with it. Forest had none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM job_images"), 0);
  expectSoundFile();
}

// A history longer than a screen opens with its first rows and fills in the
// rest from the background; searching while it does shows only the search.
TEST_F(PrintHistoryWindowTest, LongHistoryShowsTheFirstScreenThenEveryJob) {
  // One transaction around all 250 inserts, so they are committed together.
  jobs().database()->transaction([&] {
    for (int i = 0; i < 250; ++i) {
      // Numbers ending in 7 become Pier jobs: 7, 17 and so on up to 247, which makes 25 of 250.
      // The minute added per job gives them a definite order, with 249 the newest.
      auto one = job((i % 10 == 7 ? "Pier " : "Harbour ") + std::to_string(i));
      one.createdAt += std::chrono::minutes(i);
      jobs().insertRows(one, {image("/photos/" + std::to_string(i) + ".tif")});
    }
  });
  auto* controller = PrintHistoryWindowLauncher::showPrintHistory();
  ASSERT_NE(controller, nullptr);
  auto* table = child<QTableWidget>(controller, "jobsTableView");
  // Checked before any waiting, so the first rows must be there as soon as the window opens.
  EXPECT_EQ(cell(controller, 0, 3), "Harbour 249");  // newest first at once
  ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == 250; }));
  // The rows added from the background go below the first ones and must not move them.
  EXPECT_EQ(cell(controller, 0, 3), "Harbour 249");
  EXPECT_EQ(cell(controller, 249, 3), "Harbour 0");
  EXPECT_EQ(cell(controller, 249, 7), "1");
  table->selectRow(120);
  // Row r holds job 249 - r, so row 120 is job 129. Its details must load although the row was
  // added later.
  EXPECT_EQ(child<QLineEdit>(controller, "jobNameField")->text(), "Harbour 129");
  screenshot(controller, "history-long.png");

  auto* search = child<QLineEdit>(controller, "searchField");
  search->setText("Pier");
  TestHarness::pump();
  // The 25 Pier jobs replace the 250 rows, running from 247 in row 0 down to 7 in row 24.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == 25; }));
  EXPECT_EQ(cell(controller, 0, 3), "Pier 247");
  EXPECT_EQ(cell(controller, 24, 3), "Pier 7");
}

// A history that cannot be read is said so in the window, not shown as an
// empty history.
TEST_F(PrintHistoryWindowTest, AHistoryThatCannotBeReadIsSaidSo) {
  // One job is stored, so an empty table below cannot be explained by an empty history.
  jobs().insert(job("Kept"), {image("/x.tif")});
  // With the table renamed, reading jobs fails with SQLite's \"no such table\" error while the
  // database itself stays open.
  database()->execute("ALTER TABLE jobs RENAME TO jobs_moved_aside");
  // The main menu is shared by the whole process. It is rebuilt from the standard menus before the
  // launcher adds its item, so items from earlier tests are gone.
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  PrintHistoryWindowLauncher::shared().install(true);
  app::MainWindow main;
  QAction* item = TestHarness::menuAction(main.menuBar(), {"Window", "Print History\u2026"});
  ASSERT_NE(item, nullptr);
  item->trigger();
  // The menu item returns no controller, so it is looked up among the open windows.
  auto* controller = platform::WindowLauncher::openWindowOf<PrintHistoryViewController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(child<QTableWidget>(controller, "jobsTableView")->rowCount(), 0);
  const auto text = child<QLabel>(controller, "technicalLabel")->text().toStdString();
  // The label carries the database's own message inside the model's failure text, instead of the
  // hint for an empty history.
  EXPECT_EQ(text, app::PrintHistoryModel::failureText("no such table: jobs"));
  if (const char* keep = std::getenv("VELINOR_SCREENSHOTS"))
    TestHarness::saveScreenshot(platform::SceneWindow::containing(controller),
                                std::filesystem::path(keep) / "print-history-unreadable.png");
  // Once the table is back, a new search reads it again, and the same window recovers without
  // being reopened.
  database()->execute("ALTER TABLE jobs_moved_aside RENAME TO jobs");
  child<QLineEdit>(controller, "searchField")->setText("Kept");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return child<QTableWidget>(controller, "jobsTableView")->rowCount() == 1; }));
  // Leaves the shared menu without the history item for the tests that follow.
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
}

TEST_F(PrintHistoryWindowTest, ImportReloadsTheOpenWindowAndReportsCounts) {
  jobs().insert(job("Exported"), {image("/x.tif")});
  const auto file = testsupport::temporaryHome() / "History.sorvanehistory";
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  app::PrintHistoryTransfer::exportHistory(context());
  ASSERT_EQ(presenter_.alertsShown().size(), 1u);
  EXPECT_EQ(presenter_.alertsShown()[0].messageText, "Exported 1 job(s)");
  // Only the 13 characters before the date are compared, because this context sets no fixed clock.
  EXPECT_EQ(presenter_.panelsShown()[0].suggestedName.substr(0, 13), "PrintHistory-");
  // Empties the history so that the exported job counts as new when it is imported again.
  database()->execute("DELETE FROM jobs");

  auto* controller = PrintHistoryWindowLauncher::showPrintHistory();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(child<QTableWidget>(controller, "jobsTableView")->rowCount(), 0);
  // An empty history shows its own hint, not the prompt to select a job.
  EXPECT_EQ(child<QLabel>(controller, "technicalLabel")->text().toStdString(),
            app::PrintHistoryModel::emptyHint);
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  child<QPushButton>(controller, "importButton")->click();
  // Checked without waiting: the import and the reload of the table are both finished when click()
  // returns.
  EXPECT_EQ(child<QTableWidget>(controller, "jobsTableView")->rowCount(), 1);
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Imported 1 job(s)");

  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  // The same file a second time: its only job is already stored, so 0 are imported and 1 is
  // skipped.
  child<QPushButton>(controller, "importButton")->click();
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Imported 0 job(s)");
  EXPECT_EQ(presenter_.alertsShown().back().informativeText,
            "1 job(s) were already in this history and were skipped.");

  platform::writeFileAtomically(file, std::string(R"({"formatVersion": 2})"));
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  child<QPushButton>(controller, "importButton")->click();
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Import failed");
}

}  // namespace

namespace {

// Jobs printed while the history stays open show once the user comes back
// to it, and the job the user had selected stays selected, also one beyond
// the first screen of a long history.
TEST_F(PrintHistoryWindowTest, AnOpenHistoryShowsNewJobsWhenItBecomesActive) {
  // Creates 101 jobs a minute apart. Job 100 is the newest and takes row 0, so row 100 at the far
  // end is reached only after the background fill.
  for (int i = 0; i <= 100; ++i) {
    auto older = job("Job " + std::to_string(i));
    older.createdAt += std::chrono::minutes(i);
    jobs().insert(older, {});
  }
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  // Features are set on the launcher class and outlast a test, so they are put back to their
  // defaults before installing.
  PrintHistoryWindowLauncher::setFeatures({});
  PrintHistoryWindowLauncher::shared().install(true);
  app::MainWindow main;
  // The main window has to be visible, as it takes the activation away from the history later on.
  main.show();
  QAction* item = TestHarness::menuAction(main.menuBar(), {"Window", "Print History\u2026"});
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* history = platform::WindowLauncher::openWindowOf<PrintHistoryViewController>();
  ASSERT_NE(history, nullptr);
  auto* table = child<QTableWidget>(history, "jobsTableView");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == 101; })) << table->rowCount();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return history->isActiveWindow(); }));
  // Gives an empty string unless exactly one row is selected, so a lost or widened selection never
  // equals the expected name.
  const auto selectedName = [&] {
    const auto rows = table->selectionModel()->selectedRows();
    return rows.size() == 1 ? cell(history, rows.front().row(), 3) : QString();
  };

  // The second pass starts from the 103 rows left by the first. Row 1 is Job 99 in the first pass;
  // row 100 is Job 2 in the second, as two new jobs then sit on top.
  for (const int row : {1, 100}) {
    SCOPED_TRACE("selected row " + std::to_string(row));
    const int before = table->rowCount();
    table->selectRow(row);
    const QString selected = selectedName();
    main.activateWindow();
    // The history must really lose activation first, otherwise activating it again would be no
    // change and nothing would trigger the refresh.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !history->isActiveWindow(); }));
    // Printed from another window meanwhile.
    for (int n = 1; n <= 2; ++n) {
      // Names and times follow the row count: from 101 rows come New 102 and New 103, 102 and 103
      // hours on. The older jobs span only 100 minutes, so the new ones always sort on top.
      auto later = job("New " + std::to_string(before + n));
      later.createdAt += std::chrono::hours(before + n);
      jobs().insert(later, {});
    }
    history->window()->activateWindow();
    // Row count and selection are awaited together, so a moment with the new rows but without the
    // restored selection does not end the wait.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return table->rowCount() == before + 2 && selectedName() == selected; }))
        << table->rowCount() << " rows, selected " << selectedName().toStdString();
    EXPECT_EQ(cell(history, 0, 3).toStdString(), "New " + std::to_string(before + 2));
    // The selection follows the job, not the row number: two rows were added above, so row 1
    // becomes 3 and row 100 becomes 102.
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), row + 2);
    EXPECT_EQ(child<QLineEdit>(history, "jobNameField")->text(), selected);
  }
}

TEST_F(PrintHistoryWindowTest, StartUpFillsThumbnailsAndAddsTheMenuItem) {
  // The launcher's start-up work uses the shared store, so that is pointed at a temporary file
  // before anything is installed.
  app::SorvaneStore::shared().configure("Velinor", testsupport::temporaryHome() / "shared.sqlite");
  const auto file = testsupport::temporaryHome() / "a.png";
  QImage pixels(40, 30, QImage::Format_RGB32);
  pixels.fill(Qt::gray);
  // A real picture on disk, because the missing thumbnail has to be made from the file the
  // placement names.
  ASSERT_TRUE(pixels.save(QString::fromStdString(file.string())));
  app::PrintJobStore shared(app::SorvaneStore::shared().requireDatabase());
  shared.insert(job("old"), {image(file.string())});

  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  PrintHistoryWindowLauncher::setFeatures({false, false});
  PrintHistoryWindowLauncher::shared().install(true);
  // With both features off, installing leaves the image without a thumbnail.
  EXPECT_TRUE(shared.imagesWithoutThumbnail().size() == 1);
  PrintHistoryWindowLauncher::setFeatures({});
  PrintHistoryWindowLauncher::shared().install(true);
  // Installing again with the default features starts the fill, which runs in the background and
  // is therefore awaited.
  EXPECT_TRUE(TestHarness::waitUntil([&] { return shared.imagesWithoutThumbnail().empty(); }));
  app::MainWindow main;
  QAction* item = TestHarness::menuAction(main.menuBar(), {"Window", "Print History\u2026"});
  ASSERT_NE(item, nullptr);
  // toString() gives the portable form by default, so the expected text does not depend on the
  // platform's key names.
  EXPECT_EQ(item->shortcut().toString(), "Ctrl+Shift+Y");
}

}  // namespace
