/*
 * Runs the print history's model against a real store: listing, searching, selecting, wording a
 * job's details, editing, deleting and queueing. Most steps insert jobs through the fixture,
 * reload the model, select a row and then read the detail or the store. Rows inserted directly
 * into the store appear in the model's list at its next reload. A long list comes in two steps: a
 * first screen, then a reader whose result is handed back with the generation it belongs to.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using app::PrintHistoryModel;
using printqueuetest::StoreFixture;

class PrintHistoryModelTest : public StoreFixture {
 protected:
  // The store getter and both links capture the fixture, so a model must not outlive its test.
  // Because the getter looks at available_ on each call, a test can take the store away from a
  // model already built.
  PrintHistoryModel model(bool batchQueue = false) {
    PrintHistoryModel::Links links;
    links.reopen = [this](const app::PrintJobRecord& job, const std::vector<app::PrintJobImage>& images) {
      reopened_.emplace_back(*job.id, images.size());
    };
    links.showQueue = [this] { ++queueShown_; };
    return PrintHistoryModel([this] { return available_ ? database() : nullptr; }, batchQueue, links, defaults_);
  }

  bool available_ = true;
  platform::UserDefaults defaults_;
  // The ID of each reopened job with the number of images passed along.
  std::vector<std::pair<std::int64_t, std::size_t>> reopened_;
  int queueShown_ = 0;
};

TEST_F(PrintHistoryModelTest, EmptyStoreAndNoSelectionHints) {
  auto history = model();
  history.reload(false);
  EXPECT_TRUE(history.jobs().empty());
  EXPECT_EQ(history.detail().technical, PrintHistoryModel::emptyHint);
  EXPECT_FALSE(history.detail().enabled);
  // Without its store the history is not empty: it cannot be read.
  available_ = false;
  history.reload(false);
  EXPECT_EQ(history.detail().technical,
            "The print history could not be read (the print store could not be opened).");

  available_ = true;
  // Reloading selects nothing by itself, so with one job listed the hint changes from the empty
  // history's to a request to select.
  jobs().insert(job("a"), {});
  history.reload(false);
  EXPECT_EQ(history.detail().technical, "Select a job.");
}

TEST_F(PrintHistoryModelTest, TechnicalLinesByStatusAndColumns) {
  auto queued = job("q", "queued");
  queued.outputMode = "qtrPositive";
  queued.paperSize = "Letter (612x792 pt)";
  queued.mediaName = "Premium Luster";
  const auto date = PrintHistoryModel::formatDate(queued.createdAt);
  // The first line depends on the status, the others on the filled columns. Unset output, paper,
  // curve and profile give no line, while media and driver ticket are listed as not recorded.
  EXPECT_EQ(PrintHistoryModel::technicalLines(queued),
            (std::vector<std::string>{"Queued: " + date + "  \xC2\xB7  Velinor \xE2\x80\x94 waiting in the print queue",
                                      "Output: QTR positive", "Paper: Letter (612x792 pt)",
                                      "Media: Premium Luster  \xC2\xB7  Quality: not recorded",
                                      "Driver ticket: not recorded"}));
  auto failed = job("f", "failed");
  failed.qtrCurve = "UC-Warm";
  failed.profile = "Printer Managed";
  // Two bytes are enough for the ticket to count as recorded; the line tells that it is there and
  // not what it holds.
  failed.vendorBlob = std::vector<std::uint8_t>{'{', '}'};
  EXPECT_EQ(PrintHistoryModel::technicalLines(failed),
            (std::vector<std::string>{"Failed: unknown  \xC2\xB7  " + date + "  \xC2\xB7  Velinor",
                                      "Media: not recorded  \xC2\xB7  Quality: not recorded", "RIP curve: UC-Warm",
                                      "Profile: Printer Managed  \xC2\xB7  Intent: -", "Driver ticket: recorded"}));
  EXPECT_EQ(PrintHistoryModel::technicalLines(job("p", "printing"))[0],
            "Printing now  \xC2\xB7  queued " + date + "  \xC2\xB7  Velinor");
  EXPECT_EQ(PrintHistoryModel::technicalLines(job("d", "draft"))[0],
            "Saved (not printed): " + date + "  \xC2\xB7  Velinor");
  // A status without wording of its own reads as printed.
  EXPECT_EQ(PrintHistoryModel::technicalLines(job("x", "odd"))[0], "Printed: " + date + "  \xC2\xB7  Velinor");

  auto untitled = job("");
  untitled.jobName.reset();
  EXPECT_EQ(PrintHistoryModel::jobText(untitled, "job"), "Untitled");
  EXPECT_EQ(PrintHistoryModel::jobText(job("x", "printing"), "status"), "Printing\xE2\x80\xA6");
  EXPECT_EQ(PrintHistoryModel::jobText(job("x", "draft"), "status"), "Saved");
  EXPECT_EQ(PrintHistoryModel::jobText(job("x"), "nothing"), "");

  auto placed = image("/scans/DSC_0001.tif");
  // At 72 points to the inch, 720 by 540 is 10.00 by 7.50 inches, and a scale of 99.6 is shown
  // rounded as 100%.
  placed.w = 720;
  placed.h = 540;
  placed.scale = 99.6;
  EXPECT_EQ(PrintHistoryModel::imageLine(placed), "DSC_0001.tif  \xC2\xB7  10.00 \xC3\x97 7.50 in  \xC2\xB7  no hash");
  EXPECT_EQ(PrintHistoryModel::imageText(placed, "info"), "10.00 \xC3\x97 7.50 in  \xC2\xB7  100%");
  // The hash column shows the first 8 of these 16 characters.
  placed.contentHash = "0123456789abcdef";
  EXPECT_EQ(PrintHistoryModel::imageText(placed, "hash"), "01234567");
}

TEST_F(PrintHistoryModelTest, SearchSelectionAndEdits) {
  auto first = job("Harbour");
  first.clientName = "Studio";
  const auto harbour = *jobs().insert(first, {image("/a.tif"), image("/b.tif")}).id;
  auto later = job("Forest");
  // One hour newer puts Forest in row 0, so select(1) below picks Harbour.
  later.createdAt += std::chrono::hours(1);
  jobs().insert(later, {});

  auto history = model();
  history.reload(false);
  ASSERT_EQ(history.jobs().size(), 2u);
  history.select(1);
  EXPECT_EQ(history.selectedJob()->id, harbour);
  EXPECT_EQ(history.detail().client.client, "Studio");
  EXPECT_EQ(history.detailImages().size(), 2u);

  // Editing the client field alone renames the client when the card has no
  // business or person to name it by.
  auto fields = history.detail().client;
  fields.client = "Studio North";
  // The empty job name is stored as no name at all, which jobText shows as Untitled. The job stays
  // selected through the edit.
  history.humanFieldsChanged("", "first print", fields);
  EXPECT_EQ(history.selectedJob()->id, harbour);
  EXPECT_EQ(history.selectedJob()->jobName, std::nullopt);
  EXPECT_EQ(PrintHistoryModel::jobText(*history.selectedJob(), "job"), "Untitled");
  EXPECT_EQ(history.selectedJob()->notes, "first print");
  EXPECT_EQ(history.detail().client.client, "Studio North");
  // Still one row: the client was renamed, and no second one was added.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients"), 1);

  fields = history.detail().client;
  // The client field still says Studio North, but a business name takes precedence and becomes the
  // client's name.
  fields.business = "Harbour Prints";
  fields.email = "a@example.org";
  history.humanFieldsChanged("Harbour", "", fields);
  EXPECT_EQ(history.detail().client.client, "Harbour Prints");
  EXPECT_EQ(history.detail().client.email, "a@example.org");

  // Case does not matter, so forest finds Forest. The selected job, Harbour, does not match, so
  // the selection is cleared and the delete question falls back to general wording.
  history.setSearchText("forest");
  history.reload(false);
  ASSERT_EQ(history.jobs().size(), 1u);
  EXPECT_EQ(history.selectedJob(), nullptr);  // row 1 is gone
  EXPECT_EQ(history.deleteConfirmation(), "Delete \xE2\x80\x9Cthis job\xE2\x80\x9D from history?");
}

// A long history shows its first screen at once and the whole list after:
// the first rows are the search's first rows in its order, the reader gives
// every job, the selection survives the swap, and a list that a later search
// overtook is dropped.
TEST_F(PrintHistoryModelTest, FirstScreenThenTheWholeList) {
  std::vector<std::int64_t> newestFirst;
  for (int i = 0; i < 5; ++i) {
    // Even numbers make Harbour jobs and odd ones Forest jobs, each a minute newer than the last.
    // Putting each ID in front gives the order Harbour 4, Forest 3, Harbour 2, Forest 1, Harbour
    // 0.
    auto one = job(i % 2 ? "Forest " + std::to_string(i) : "Harbour " + std::to_string(i));
    one.createdAt += std::chrono::minutes(i);
    newestFirst.insert(newestFirst.begin(), *jobs().insert(one, {image("/a.tif")}).id);
  }
  auto history = model();
  // Two of five jobs fit, so a reader for the whole list comes back. It is a function, and the
  // full read happens when it is called.
  auto whole = history.reloadFirstScreen(false, 2);
  ASSERT_TRUE(whole);
  ASSERT_EQ(history.jobs().size(), 2u);
  EXPECT_EQ(history.jobs()[0].id, newestFirst[0]);
  EXPECT_EQ(history.jobs()[1].id, newestFirst[1]);
  EXPECT_EQ(PrintHistoryModel::jobText(history.jobs()[0], "job"), "Harbour 4");
  EXPECT_EQ(PrintHistoryModel::jobText(history.jobs()[0], "images"), "1");
  history.select(1);
  // Noted while this first screen is current; showWholeList accepts the result only if no later
  // search has made this number out of date.
  const auto generation = history.listGeneration();

  EXPECT_TRUE(history.showWholeList(generation, whole()));
  ASSERT_EQ(history.jobs().size(), 5u);
  for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(history.jobs()[row].id, newestFirst[row]);
  EXPECT_EQ(history.selectedJob()->id, newestFirst[1]);
  EXPECT_EQ(history.detail().jobName, "Forest 3");

  // Typed on before the whole list came: the older list is not shown.
  auto stale = history.reloadFirstScreen(true, 2);
  ASSERT_TRUE(stale);
  const auto staleGeneration = history.listGeneration();
  history.setSearchText("forest");
  // The new search makes staleGeneration out of date, which is why the older result is refused
  // below.
  const auto forest = history.reloadFirstScreen(true, 2);
  // Overtaken before it started, the reader reads nothing.
  const auto overtaken = stale();
  EXPECT_TRUE(overtaken.skipped);
  EXPECT_TRUE(overtaken.jobs.empty());
  EXPECT_FALSE(history.showWholeList(staleGeneration, overtaken));
  ASSERT_EQ(history.jobs().size(), 2u);
  EXPECT_EQ(PrintHistoryModel::jobText(history.jobs()[1], "job"), "Forest 1");
  // Forest 3 was in row 1 and is now in row 0, so the selection follows the job's ID and not its
  // row.
  EXPECT_EQ(history.selectedJob()->id, newestFirst[1]);

  // A first screen that holds every match needs no second step.
  history.setSearchText("harbour");
  // All three Harbour jobs fit within 100, so no reader is returned.
  EXPECT_FALSE(history.reloadFirstScreen(false, 100));
  EXPECT_EQ(history.jobs().size(), 3u);
  // A whole list that cannot be read keeps the first screen and says why.
  history.setSearchText(std::nullopt);
  auto failing = history.reloadFirstScreen(false, 2);
  ASSERT_TRUE(failing);
  // Renaming the table after the first screen was read makes the reader fail while the two rows
  // are already listed.
  database()->execute("ALTER TABLE jobs RENAME TO jobs_moved_aside");
  auto failed = failing();
  EXPECT_FALSE(failed.skipped);
  ASSERT_TRUE(failed.failure);
  // The answer is true despite the failure, because the generation is current and the message has
  // to be shown. It is appended to the detail text after a blank line.
  EXPECT_TRUE(history.showWholeList(history.listGeneration(), failed));
  EXPECT_EQ(history.jobs().size(), 2u);
  EXPECT_NE(history.detail().technical.find("\n\nThe print history could not be read (no such table: jobs)."), std::string::npos);
  // And a first screen that cannot be read shows no empty-history hint.
  history.reloadFirstScreen(false, 2);
  // This time the first read itself fails, so the two old rows go as well and loadFailure is set.
  EXPECT_TRUE(history.jobs().empty());
  EXPECT_TRUE(history.loadFailure());
  EXPECT_NE(history.detail().technical, PrintHistoryModel::emptyHint);
  database()->execute("ALTER TABLE jobs_moved_aside RENAME TO jobs");
  // With the table back under its name, a reload that succeeds clears the failure, and without
  // search text all five jobs return.
  history.reload(false);
  EXPECT_FALSE(history.loadFailure());
  EXPECT_EQ(history.jobs().size(), 5u);
}

TEST_F(PrintHistoryModelTest, FavouritesLabelsDeleteReopenAndQueue) {
  const auto a = *jobs().insert(job("a"), {image("/a.tif")}).id;
  auto history = model();
  history.reload(false);
  history.select(0);
  history.toggleFavorite(a);
  EXPECT_TRUE(history.selectedJob()->isFavorite);
  history.setColorLabel(3, a);
  EXPECT_EQ(history.selectedJob()->colorLabel, 3);
  EXPECT_EQ(history.labelTooltip(3), "Yellow");
  // The seven names stand for labels 1 to 7 in order, so the third one renames label 3.
  history.renameColors({"", "", "Client work", "", "", "", ""});
  EXPECT_EQ(history.labelTooltip(3), "Client work");
  EXPECT_EQ(history.labelTooltip(0), std::nullopt);
  EXPECT_EQ(history.labelTooltip(9), "None");

  history.reopenSelected();
  EXPECT_EQ(reopened_, (std::vector<std::pair<std::int64_t, std::size_t>>{{a, 1}}));

  history.addSelectedToQueue();  // the flag is clear: nothing
  EXPECT_EQ(queueShown_, 0);
  EXPECT_EQ(jobs().queuedCount(), 0);
  // A second model on the same store, this time with the batch queue flag set. Its link to the
  // queue counts in the same queueShown_.
  auto batch = model(true);
  batch.reload(false);
  batch.select(0);
  batch.addSelectedToQueue();
  EXPECT_EQ(queueShown_, 1);
  EXPECT_EQ(jobs().queuedCount(), 1);

  history.reload(false);
  history.select(0);
  // The literal is split before the a because a hex escape takes in every hex digit that follows,
  // and a is one.
  EXPECT_EQ(history.deleteConfirmation(), "Delete \xE2\x80\x9C" "a\xE2\x80\x9D from history?");
  // Queueing has changed the store since the first list was read, so the count is taken afresh
  // just before deleting.
  const auto before = history.jobs().size();
  history.deleteSelected();
  EXPECT_EQ(history.jobs().size(), before - 1);
  expectSoundFile();
}

}  // namespace
