/*
 * Runs history export and import against scripted panels and alerts and checks what the user is
 * told. A test queues its answers on the presenter before the call that uses them, then reads back
 * the recorded alerts and panels along with the stored rows, label names and reload count. The
 * database, defaults and presenter belong to the fixture, so later steps in a test build on what
 * earlier ones left there.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryTransfer.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using app::PrintHistoryTransfer;

class PrintHistoryTransferTest : public printqueuetest::StoreFixture {
 protected:
  // Passing false leaves the database unset, which stands for a shared store that could not be
  // opened. The reload callback captures the fixture, so a context must not outlive the test.
  PrintHistoryTransfer::Context context(bool open = true) {
    PrintHistoryTransfer::Context context;
    if (open) context.database = database();
    context.sourceApp = "Velinor";
    context.alerts = &presenter_;
    context.panels = &presenter_;
    context.defaults = &defaults_;
    context.clock = &clock_;
    context.reloadHistoryWindows = [this] { ++reloads_; };
    return context;
  }
  // Reads the latest alert, so at least one must have been shown before this is called.
  std::string lastMessage() const { return presenter_.alertsShown().back().messageText; }
  std::string lastInformative() const { return presenter_.alertsShown().back().informativeText; }

  platform::ScriptedPresenter presenter_;
  platform::UserDefaults defaults_;
  int reloads_ = 0;
};

TEST_F(PrintHistoryTransferTest, StoreUnavailableAndCancelledPanels) {
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::exportHistory(context(false));
  EXPECT_EQ(lastMessage(), "Print history unavailable");
  EXPECT_EQ(lastInformative(), "The shared store could not be opened.");
  // The missing store is reported before a file is asked for.
  EXPECT_TRUE(presenter_.panelsShown().empty());

  presenter_.cancelPanel();
  PrintHistoryTransfer::exportHistory(context());
  presenter_.cancelPanel();
  PrintHistoryTransfer::importHistory(context());
  // The single alert is still the one from the unavailable store: cancelling either panel ends the
  // call without a message.
  EXPECT_EQ(presenter_.alertsShown().size(), 1u);
  ASSERT_EQ(presenter_.panelsShown().size(), 2u);
  EXPECT_EQ(presenter_.panelsShown()[0].title, "Export Print History");
  EXPECT_EQ(presenter_.panelsShown()[0].suggestedName,
            "PrintHistory-" + platform::formatDay(clock_.now()) + ".sorvanehistory");
  EXPECT_EQ(presenter_.panelsShown()[1].allowedTypes, (std::vector<std::string>{"sorvanehistory", "json"}));
  EXPECT_TRUE(presenter_.unexpected().empty());
}

TEST_F(PrintHistoryTransferTest, ExportEmptyAndFailedWrites) {
  const auto file = testsupport::temporaryHome() / "Empty.sorvanehistory";
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::exportHistory(context());
  EXPECT_EQ(lastMessage(), "Exported 0 job(s)");
  EXPECT_EQ(lastInformative(),
            "Saved to Empty.sorvanehistory.\n\nSource image paths are stored with each placement, so a job can be "
            "relinked on another computer.");
  // With no jobs the file must still be a complete archive that decodes, not an empty file.
  EXPECT_TRUE(app::PrintJobArchive::decode(platform::readFileText(file)).jobs.empty());

  // The parent folder does not exist, so the write itself fails after the panel was answered.
  presenter_.answerPanel({testsupport::temporaryHome() / "no-such-folder" / "x.sorvanehistory"});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::exportHistory(context());
  EXPECT_EQ(lastMessage(), "Export failed");
  EXPECT_FALSE(lastInformative().empty());
  EXPECT_TRUE(presenter_.unexpected().empty());
}

TEST_F(PrintHistoryTransferTest, ImportMergesNamesBeforeJobsAndReportsFailures) {
  // Label 1 has a local name and label 2 has none, so the merge below must keep the first and take
  // the second.
  app::ColorLabelStore::setName("Mine", 1, defaults_);
  const auto file = testsupport::temporaryHome() / "In.sorvanehistory";
  platform::writeFileAtomically(file, std::string(R"({"formatVersion": 2, "exportedBy": "B",
      "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": [], "colorLabelNames": {"1": "Theirs", "2": "Tests"}})"));
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::importHistory(context());
  EXPECT_EQ(lastMessage(), "Import failed");
  EXPECT_EQ(lastInformative(), "Migration to schema v2 failed: this archive was written by a newer version of the app");
  EXPECT_EQ(app::ColorLabelStore::name(1, defaults_), "Mine");
  EXPECT_EQ(app::ColorLabelStore::name(2, defaults_), "Tests");
  // No job was stored, so open windows have nothing to reload, even though a label name was
  // merged.
  EXPECT_EQ(reloads_, 0);

  // Lacks exportedBy and exportedAt, so this one already fails while being decoded.
  platform::writeFileAtomically(file, std::string("{\"formatVersion\": 1, \"jobs\": []}"));
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::importHistory(context());
  EXPECT_EQ(lastMessage(), "Import failed");

  // The second job's card cannot be written: the first stays, the counts say so.
  platform::writeFileAtomically(file, std::string(R"({"formatVersion": 1, "exportedBy": "B",
      "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": [
      {"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": []},
      {"createdAt": "2024-03-05T14:07:10.123+0000", "sourceApp": "A", "status": "done", "images": [],
       "clientName": "Refused"}]})"));
  database()->execute(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON clients BEGIN SELECT RAISE(ABORT, 'refused'); END");
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::importHistory(context());
  EXPECT_EQ(lastMessage(), "Import failed");
  EXPECT_NE(lastInformative().find("1 job(s) were imported and 0 skipped before the failure."), std::string::npos);
  // The import failed, but one job had been written, so the windows are reloaded once.
  EXPECT_EQ(reloads_, 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 1);

  // The same file again without the trigger: the first job is now a duplicate and the refused one
  // goes in, giving 1 imported and 1 skipped.
  database()->execute("DROP TRIGGER refuse");
  presenter_.answerPanel({file});
  presenter_.answerAlert("OK");
  PrintHistoryTransfer::importHistory(context());
  EXPECT_EQ(lastMessage(), "Imported 1 job(s)");
  EXPECT_EQ(lastInformative(), "1 job(s) were already in this history and were skipped.");
  EXPECT_TRUE(presenter_.unexpected().empty());
}

}  // namespace
