#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "platform/core/Files.hpp"
#include "platform/print/PrintTicket.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"
#include "tests/app/PrintQueue/WindowTestSupport.hpp"
#include "tests/support/CupsRig.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using app::PrintQueueViewController;
using app::PrintQueueWorker;
using platform::TestHarness;
using namespace std::chrono_literals;

class PrintQueueWindowTest : public printqueuetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    rig_.addRawQueue("raw");
    platform::setDefaultPresenters(&presenter_, &presenter_);
    services_.database = [this] { return database(); };
    services_.pollInterval = 20ms;
    services_.kickRenderPool = [] {};
    // /bin/true exits 0 and prints nothing, which reads as a successful listing with no request in
    // it.
    services_.toolPaths.lpstat = "/bin/true";
    services_.renderSheet = [](const app::SheetDocument&, const platform::PrintInfo&) -> std::shared_ptr<void> {
      return std::make_shared<int>(1);
    };
    services_.spool = [](const std::shared_ptr<void>&, const app::SheetDocument&, const platform::PrintInfo&,
                         const std::string&) { return true; };
    services_.beginActivity = [](const std::string&) { return std::make_shared<int>(0); };
  }
  void TearDown() override {
    // Windows go first, while features and presenters are still in place; the pump then lets their
    // closing finish.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) top->close();
    TestHarness::pump();
    app::PrintHistoryWindowLauncher::setFeatures({});
    platform::setDefaultPresenters(nullptr, nullptr);
    // front() is evaluated only when the expectation fails, so it is not called on an empty list.
    EXPECT_TRUE(presenter_.unexpected().empty()) << presenter_.unexpected().front();
  }

  // Paper, media and quality stand both in the record's columns and in the encoded ticket, so the
  // two agree when the job is printed. Every job gets the same three values, so one media
  // confirmation covers them all.
  std::int64_t queueJob(const std::string& name) {
    const auto file = testsupport::temporaryHome() / (name + ".tif");
    platform::writeFileAtomically(file, "pixels");
    auto record = job(name, "queued");
    platform::PrintInfo info;
    info.printerName = "raw";
    info.localizedPaperName = "US Letter";
    info.printSettings = {{"MediaType", std::string("Baryta")}, {"cupsPrintQuality", std::string("High")}};
    record.paperSize = "US Letter (612x792 pt)";
    record.mediaName = "Baryta";
    record.quality = "High";
    record.clientName = "Harbour Gallery";
    const auto ticket = platform::encodePrintTicket(info);
    record.vendorBlob = std::vector<std::uint8_t>(ticket.begin(), ticket.end());
    const auto id = *jobs().insert(record, {image(file.string())}).id;
    jobs().enqueue(id, false);
    return id;
  }
  template <class W>
  static W* child(QWidget* c, const char* name) {
    return printqueuetest::child<W>(c, name);
  }
  static QString cell(QWidget* c, int row, int column) { return printqueuetest::cell(c, "queueTable", row, column); }
  static void screenshot(QWidget* widget, const std::string& name) { printqueuetest::screenshot(widget, name); }

  testsupport::CupsRig rig_;
  platform::ScriptedPresenter presenter_;
  PrintQueueWorker::Services services_ = PrintQueueWorker::defaultServices();
};

TEST_F(PrintQueueWindowTest, LauncherDoesNothingWhileTheBatchQueueIsOff) {
  app::PrintHistoryWindowLauncher::setFeatures({});
  app::PrintQueueWindowLauncher::registerScene();
  app::PrintQueueWindowLauncher::shared().install();
  EXPECT_EQ(app::PrintQueueWindowLauncher::showQueue(), nullptr);
  app::PrintHistoryWindowLauncher::setFeatures({true, true});
  auto* shown = app::PrintQueueWindowLauncher::showQueue();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(app::PrintQueueWindowLauncher::showQueue(), shown);
  EXPECT_EQ(shown->window()->windowTitle(), "Print Queue");
}

TEST_F(PrintQueueWindowTest, WindowRunsTheQueueThroughItsControls) {
  const auto first = queueJob("Harbour, morning");
  const auto second = queueJob("Harbour, dusk");
  const auto failed = queueJob("Pier");
  jobs().markFailed(failed, "missing source file: pier.tif");
  database()->run("UPDATE jobs SET render_state = 'rendered' WHERE id = ?", {second});

  PrintQueueWorker worker(services_);
  auto* controller = new PrintQueueViewController(&worker, [this] { return database(); });
  // The controller deletes itself on close, so this pointer and the child pointers taken from it
  // end with close() below.
  controller->setAttribute(Qt::WA_DeleteOnClose);
  controller->resize(880, 420);
  controller->show();
  TestHarness::pump();

  auto* table = child<QTableWidget>(controller, "queueTable");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(cell(controller, 0, 1), "1");
  EXPECT_EQ(cell(controller, 0, 2), "Harbour, morning");
  EXPECT_EQ(cell(controller, 0, 3), "Harbour Gallery");
  EXPECT_EQ(cell(controller, 0, 4), QString::fromUtf8("Baryta \xC2\xB7 High"));
  EXPECT_EQ(cell(controller, 1, 6), QString::fromUtf8("Queued \xC2\xB7 rendered"));
  EXPECT_EQ(cell(controller, 2, 6), QString::fromUtf8("Failed \xE2\x80\x94 missing source file: pier.tif"));
  EXPECT_EQ(table->item(2, 6)->toolTip(), "missing source file: pier.tif");
  // The failed job has a row but is not counted: 3 rows, 2 waiting.
  EXPECT_EQ(child<QLabel>(controller, "statusLine")->text(), "2 job(s) waiting.");
  auto* retry = child<QPushButton>(controller, "retryJob");
  auto* front = child<QPushButton>(controller, "moveToFront");
  auto* remove = child<QPushButton>(controller, "removeJob");
  EXPECT_FALSE(retry->isEnabled());
  table->selectRow(2);
  EXPECT_TRUE(retry->isEnabled());
  EXPECT_FALSE(front->isEnabled());
  screenshot(controller, "print-queue.png");

  // Retry puts it at the back; move to front brings it first.
  retry->click();
  EXPECT_EQ(jobs().job(failed)->status, "queued");
  // Still row 2, since the back of three queued jobs is where the failed one stood; the stored
  // status is what shows the retry.
  EXPECT_EQ(cell(controller, 2, 2), "Pier");
  // No row is selected again after selectRow(2), so the selection has to stay with Pier while the
  // table refreshes.
  front->click();
  EXPECT_EQ(cell(controller, 0, 2), "Pier");
  EXPECT_EQ(child<QLabel>(controller, "statusLine")->text(), "3 job(s) waiting.");

  // Remove, after the question.
  presenter_.answerAlert("Remove from Queue");
  remove->click();
  // Removal keeps the job in the store as a draft; it only leaves the queue and its table.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return jobs().job(failed)->status == "draft"; }));
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Remove \"Pier\" from the queue?");
  EXPECT_EQ(table->rowCount(), 2);

  // Start: the checkpoint sheet is answered, the queue runs dry.
  presenter_.answerAlert(std::string("Paper Loaded \xE2\x80\x94 Print"));
  child<QPushButton>(controller, "startPauseQueue")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return jobs().job(second)->status == "done"; }));
  // The stored status can turn before the label does. The result is left to the expectations
  // below, which print the actual text.
  TestHarness::waitUntil([&] { return child<QLabel>(controller, "statusLine")->text() == "Queue idle."; });
  EXPECT_EQ(jobs().job(first)->status, "done");
  EXPECT_EQ(child<QLabel>(controller, "statusLine")->text(), "Queue idle.");
  EXPECT_EQ(child<QPushButton>(controller, "startPauseQueue")->text(), "Start Queue");
  // Alert 0 was the removal question, so 1 is the checkpoint.
  EXPECT_NE(presenter_.alertsShown()[1].informativeText.find("\"Harbour, morning\" prints on: US Letter"),
            std::string::npos);
  controller->close();
  TestHarness::pump();
  // A closed window is never told again.
  queueJob("Later");
  // The worker outlives its window here and must not call the deleted controller; the run may end
  // idle or paused.
  worker.start();
  TestHarness::waitUntil([&] { return !worker.isRunning(); });
}

}  // namespace
