/*
 * Checks PrintJobStore against a live SQLite database: how records are written and decoded, how
 * jobs move through the queue, and how clients, search and render columns behave. Results are read
 * back through jobs() or counted with scalar(). Raw SQL on the same connection builds states
 * directly, and temporary triggers make a chosen statement fail so that rollbacks can be seen. Row
 * counts are absolute, so a test relies on starting with empty tables.
 */
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"

#include "platform/core/Dates.hpp"

#include <gtest/gtest.h>

namespace {

using app::ClientRecord;
using app::PrintJobRecord;
using printqueuetest::StoreFixture;

class PrintJobStoreTest : public StoreFixture {
 protected:
  // Writes status and queue place as given, without going through enqueue, so a test can start
  // from an order of its own.
  std::int64_t add(const std::string& name, const std::string& status = "done",
                   std::optional<std::int64_t> order = std::nullopt) {
    auto record = job(name, status);
    record.queueOrder = order;
    return *jobs().insert(record, {}).id;
  }
  // The id must exist, as the lookup is dereferenced; an empty result means a job without a place,
  // not a missing job.
  std::optional<std::int64_t> orderOf(std::int64_t id) { return jobs().job(id)->queueOrder; }
};

TEST_F(PrintJobStoreTest, InsertWritesJobImagesAndClientAndReadsThemBack) {
  auto record = job("Harbour");
  record.clientName = "Ada Byron";
  record.notes = "";
  record.paperSize = "Letter (612x792 pt)";
  record.vendorBlob = std::vector<std::uint8_t>{'{', '}'};
  // The extra 1500 milliseconds show that dates keep their fraction of a second.
  record.blobVerifiedAt = record.createdAt + std::chrono::milliseconds(1500);
  record.isFavorite = true;
  record.colorLabel = 3;
  auto first = image("/photos/a.tif");
  first.contentHash = "ab";
  first.scale = 0.5;
  first.markStyle = "crosshair";
  first.placement = std::vector<std::uint8_t>{1, 2, 3};
  const auto stored = jobs().insert(record, {first, image("/photos/b.tif")});
  ASSERT_TRUE(stored.id);

  const auto read = jobs().job(*stored.id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->jobName, "Harbour");
  EXPECT_EQ(read->notes, std::nullopt);  // empty text is stored as NULL
  EXPECT_EQ(read->clientName, "Ada Byron");
  EXPECT_EQ(read->createdAt, record.createdAt);
  EXPECT_EQ(read->blobVerifiedAt, record.blobVerifiedAt);
  EXPECT_EQ(read->vendorBlob, record.vendorBlob);
  EXPECT_TRUE(read->isFavorite);
  EXPECT_EQ(read->colorLabel, 3);
  EXPECT_EQ(read->imageCount, 2);

  const auto images = jobs().images(*stored.id);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].filePath, "/photos/a.tif");
  EXPECT_EQ(images[0].jobID, stored.id);
  EXPECT_EQ(images[0].scale, 0.5);
  EXPECT_EQ(images[0].markStyle, "crosshair");
  EXPECT_EQ(images[0].placement, first.placement);
  EXPECT_EQ(images[1].contentHash, std::nullopt);
  EXPECT_EQ(images[1].x, 36);
  expectSoundFile();
}

TEST_F(PrintJobStoreTest, FailedImageRowLeavesNoJob) {
  // A trigger refuses one image path: the whole job must roll back with it.
  database()->execute(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON job_images WHEN NEW.file_path = '/bad'"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The good image goes in first, so a job and an image row already exist when the second one
  // aborts. Both counts are 0 only if the inserts share one transaction.
  EXPECT_THROW(jobs().insert(job("Half"), {image("/good"), image("/bad")}), shared::SorvaneDatabaseError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM job_images"), 0);
}

TEST_F(PrintJobStoreTest, DecodersTakeOnlyTheirColumnKinds) {
  // Values of the wrong kind that the columns' affinities let through.
  database()->execute(
      "INSERT INTO jobs (id, created_at, source_app, status, job_name, is_favorite, vendor_blob, color_label)"
      " VALUES (1, 1700000000, 'x', 'done', X'00', 'yes', 'text', 2.5);"
      "INSERT INTO job_images (job_id, file_path, x, w, scale) VALUES (1, 'p', NULL, 'wide', 2);");
  const auto read = jobs().job(1);
  ASSERT_TRUE(read);
  // A value of the wrong kind is not converted: optional fields read as empty, the others as their
  // default. So 2.5 becomes 0 and not 2, and the text yes does not make a favourite.
  EXPECT_EQ(read->jobName, std::nullopt);
  EXPECT_FALSE(read->isFavorite);
  EXPECT_EQ(read->vendorBlob, std::nullopt);
  EXPECT_EQ(read->colorLabel, 0);
  EXPECT_EQ(platform::secondsSince1970(read->createdAt), 1'700'000'000.0);
  const auto images = jobs().images(1);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].x, 0);
  EXPECT_EQ(images[0].w, 0);
  EXPECT_EQ(images[0].scale, 2.0);

  // Columns the schema keeps NOT NULL may still come back NULL from other
  // queries; an integer date is widened; a date beyond the clock is 1970.
  shared::SQLRow row;
  row.values = {{"status", shared::SQLValue()}, {"created_at", shared::SQLValue(5)},
                {"blob_verified_at", shared::SQLValue(1e300)}, {"mark_style", shared::SQLValue()}};
  const PrintJobRecord decoded(row);
  EXPECT_EQ(decoded.status, "done");
  EXPECT_EQ(platform::secondsSince1970(decoded.createdAt), 5.0);
  EXPECT_EQ(decoded.blobVerifiedAt, std::chrono::system_clock::time_point{});
  EXPECT_EQ(app::PrintJobImage(row).markStyle, "none");

  // A query without the client join reads nil client fields and no count.
  const auto bare = jobs().jobsWithoutSheetThumbnail();
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].imageCount, 0);
  EXPECT_EQ(bare[0].clientName, std::nullopt);
}

TEST_F(PrintJobStoreTest, EnqueuePositions) {
  // Front of an empty queue is 0; the back after it is 1.
  const auto a = add("a", "draft");
  const auto b = add("b", "draft");
  jobs().enqueue(a, true);
  EXPECT_EQ(orderOf(a), 0);
  jobs().enqueue(b, false);
  EXPECT_EQ(orderOf(b), 1);

  database()->execute("DELETE FROM jobs");
  const auto five = add("five", "queued", 5);
  const auto front = add("front", "draft");
  jobs().enqueue(front, true);
  // The front is one below the lowest place, 5 - 1 = 4, so the job already there needs no
  // renumbering.
  EXPECT_EQ(orderOf(front), 4);
  (void)five;

  // Failed and done jobs do not count for the back.
  database()->execute("DELETE FROM jobs");
  add("1", "queued", 1);
  add("2", "queued", 2);
  add("9", "failed", 9);
  const auto back = add("back", "failed");
  database()->run("UPDATE jobs SET failed_reason = 'x' WHERE id = ?", {back});
  jobs().enqueue(back, false);
  // The back is one past the highest place among the queued jobs, 2 + 1 = 3; the 9 of the failed
  // job is passed over. Enqueueing also clears the old failure reason.
  EXPECT_EQ(orderOf(back), 3);
  EXPECT_EQ(jobs().job(back)->failedReason, std::nullopt);
  EXPECT_EQ(jobs().job(back)->status, "queued");
}

TEST_F(PrintJobStoreTest, QueueOrderPutsUnplacedJobsByTheirId) {
  database()->execute(
      "INSERT INTO jobs (id, created_at, source_app, status, queue_order) VALUES"
      " (1, 0, 'x', 'queued', 1), (2, 0, 'x', 'queued', NULL), (3, 0, 'x', 'printing', 3),"
      " (7, 0, 'x', 'failed', 2), (8, 0, 'x', 'done', 0)");
  std::vector<std::int64_t> order;
  for (const auto& queued : jobs().queueJobs()) order.push_back(*queued.id);
  // A job without a place sorts by its id, so job 2 ties with job 7, which holds place 2, and
  // comes out ahead. Failed and printing jobs are listed too, the done one is not, even at place
  // 0. The count below takes the status queued alone.
  EXPECT_EQ(order, (std::vector<std::int64_t>{1, 2, 7, 3}));
  EXPECT_EQ(jobs().queuedCount(), 2);

  // Claiming takes the first queued job and marks it printing in the same call, so the next call
  // moves on to job 2. The failed job 7 is not claimed, and with no queued job left the result is
  // empty.
  const auto claimed = jobs().claimNextQueued();
  ASSERT_TRUE(claimed);
  EXPECT_EQ(claimed->id, 1);
  EXPECT_EQ(claimed->status, "printing");
  EXPECT_EQ(jobs().claimNextQueued()->id, 2);
  EXPECT_EQ(jobs().claimNextQueued(), std::nullopt);
  EXPECT_EQ(jobs().queuedCount(), 0);
}

TEST_F(PrintJobStoreTest, StatusTransitions) {
  const auto id = add("j", "draft");
  jobs().enqueue(id, false);
  jobs().enqueue(add("k", "draft"), false);
  jobs().enqueue(add("l", "draft"), false);
  jobs().enqueue(add("m", "draft"), false);
  // The back of an empty queue is place 1, so the four jobs hold 1 to 4, and enqueueing the first
  // again moves it to 4 + 1 = 5.
  jobs().enqueue(id, false);  // behind 2, 3 and 4
  EXPECT_EQ(orderOf(id), 5);
  jobs().markFailed(id, "out of paper");
  EXPECT_EQ(jobs().job(id)->failedReason, "out of paper");
  EXPECT_EQ(orderOf(id), 5);
  jobs().requeue(id);
  EXPECT_EQ(jobs().job(id)->status, "queued");
  EXPECT_EQ(orderOf(id), 5);

  // Set by hand, because claimNextQueued would take the job at place 2 instead.
  database()->run("UPDATE jobs SET status = 'printing' WHERE id = ?", {id});
  jobs().removeFromQueue(id);  // printing: unchanged
  EXPECT_EQ(jobs().job(id)->status, "printing");
  jobs().failInterruptedJobs();
  EXPECT_EQ(jobs().job(id)->failedReason, "interrupted \xE2\x80\x94 the app quit while this job was printing");
  jobs().removeFromQueue(id);
  EXPECT_EQ(jobs().job(id)->status, "draft");
  EXPECT_EQ(orderOf(id), std::nullopt);

  // Done is accepted from a draft too; the job need not be queued or printing first. The
  // verification time comes from the fixture's clock.
  jobs().markDone(id);
  const auto done = jobs().job(id);
  EXPECT_EQ(done->status, "done");
  EXPECT_EQ(done->blobVerifiedAt, clock_.now());
  jobs().removeFromQueue(id);
  EXPECT_EQ(jobs().job(id)->status, "done");

  // Unknown ids change nothing and succeed.
  EXPECT_NO_THROW(jobs().markDone(999));
  EXPECT_EQ(jobs().job(999), std::nullopt);
}

TEST_F(PrintJobStoreTest, EnqueueCopyDuplicatesJobAndImagesAtTheBack) {
  auto record = job("Original");
  record.clientName = "Studio";
  const auto source = *jobs().insert(record, {image("/a"), image("/b")}).id;
  jobs().setRenderState("rendered", "/cache/job-1.prn", "k", std::nullopt, source);
  jobs().enqueue(add("other", "draft"), false);

  const auto copy = jobs().enqueueCopy(source);
  ASSERT_TRUE(copy);
  const auto read = jobs().job(*copy);
  EXPECT_EQ(read->status, "queued");
  // The other job got place 1, as the done source does not count, so the copy follows at 2. The
  // copy is dated by the time of copying, and the source's render state is not carried over.
  EXPECT_EQ(read->queueOrder, 2);
  EXPECT_EQ(read->createdAt, clock_.now());
  EXPECT_EQ(read->clientName, "Studio");
  EXPECT_EQ(read->renderState, std::nullopt);
  EXPECT_EQ(read->imageCount, 2);
  EXPECT_EQ(jobs().job(source)->status, "done");

  // A missing source writes nothing and enqueues nothing.
  const auto before = scalar("SELECT COUNT(*) FROM jobs");
  EXPECT_EQ(jobs().enqueueCopy(12345), std::nullopt);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), before);
  expectSoundFile();
}

TEST_F(PrintJobStoreTest, EnqueueCopyThatCannotBePlacedLeavesNoCopy) {
  const auto source = *jobs().insert(job("Original"), {image("/a")}).id;
  // The copy is inserted first and placed by a later UPDATE, so this trigger lets the insert
  // through and stops the second step. The counts of 1 show that the copied job and image were
  // rolled back too.
  database()->execute(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF queue_order ON jobs"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(jobs().enqueueCopy(source), shared::SorvaneDatabaseError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM job_images"), 1);
}

TEST_F(PrintJobStoreTest, ClientsMatchByNameWithoutAsciiCase) {
  auto a = job("a");
  a.clientName = "Studio North";
  auto b = job("b");
  b.clientName = "STUDIO north";
  jobs().insert(a, {});
  jobs().insert(b, {});
  // The second name differs in ASCII case alone, so it finds the first row and both jobs share it.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT client_id) FROM jobs"), 1);
}

TEST_F(PrintJobStoreTest, SaveClientCard) {
  const auto lonely = add("no client");
  jobs().saveClient(ClientRecord{}, lonely);  // blank card, no client: nothing
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients"), 0);

  ClientRecord card;
  card.firstName = "Ada";
  card.email = "ada@example.org";
  card.contact = "never written";
  jobs().saveClient(card, lonely);
  auto saved = jobs().client(lonely);
  ASSERT_TRUE(saved);
  // Saving a filled card for a job without a client creates the row and links it. The name is made
  // from the first name, as no other was given, and the contact field is left out of the write.
  EXPECT_EQ(saved->name, "Ada");
  EXPECT_EQ(saved->email, "ada@example.org");
  EXPECT_EQ(saved->contact, std::nullopt);
  EXPECT_EQ(jobs().job(lonely)->clientName, "Ada");

  // A client row is shared: the card of a second job linked to it changes too.
  database()->run("UPDATE jobs SET client_id = ? WHERE id = ?", {*saved->id, add("second")});
  // Unlike the blank card at the start, this one meets a linked client: the row is emptied rather
  // than removed, its name becomes Client, and both jobs stay linked.
  jobs().saveClient(ClientRecord{}, lonely);
  saved = jobs().client(lonely);
  EXPECT_EQ(saved->name, "Client");
  EXPECT_EQ(saved->firstName, std::nullopt);
  EXPECT_EQ(saved->email, std::nullopt);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs WHERE client_id IS NOT NULL"), 2);

  // Deleting a job takes its images and keeps its client.
  const auto withImages = *jobs().insert(job("imaged"), {image("/x")}).id;
  database()->run("UPDATE jobs SET client_id = ? WHERE id = ?", {*saved->id, withImages});
  jobs().deleteJob(withImages);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM job_images"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients"), 1);
  expectSoundFile();
}

TEST(ClientRecordTest, DisplayNameAndBlank) {
  struct Case {
    ClientRecord card;
    std::string displayName;
  };
  ClientRecord business;
  business.business = "  Darkroom  ";
  business.firstName = "Ada";
  ClientRecord first;
  first.firstName = "Ada";
  ClientRecord both;
  both.firstName = " Ada ";
  both.lastName = "Byron";
  ClientRecord nameOnly;
  nameOnly.name = " As stored ";
  // The business comes first, then first and last name joined by a space, then the stored name.
  // Business and personal names are trimmed, while the stored name comes back as it is.
  for (const auto& [card, expected] : std::vector<Case>{
           {business, "Darkroom"}, {first, "Ada"}, {both, "Ada Byron"}, {nameOnly, " As stored "}}) {
    EXPECT_EQ(card.displayName(), expected);
  }
  ClientRecord blank;
  blank.name = "  ";
  blank.phone = "\t";
  blank.notes = "notes do not count";
  EXPECT_TRUE(blank.isBlank());
  blank.address = "x";
  EXPECT_FALSE(blank.isBlank());
}

TEST_F(PrintJobStoreTest, SearchMatchesFieldsWithLikeWildcards) {
  auto harbour = job("Old harbour");
  harbour.createdAt += std::chrono::hours(1);
  const auto h = *jobs().insert(harbour, {}).id;
  const auto hb = add("harbour first");
  auto viaImage = job("untitled");
  viaImage.createdAt -= std::chrono::hours(1);
  const auto img = *jobs().insert(viaImage, {image("/scans/a_b.tif")}).id;
  auto byClient = job("untitled 2");
  byClient.clientName = "Keller";
  byClient.createdAt -= std::chrono::hours(2);
  const auto c = *jobs().insert(byClient, {}).id;
  // The jobs are an hour apart, h newest and c oldest. With c as the favourite, its first place in
  // the results shows that the flag is sorted before the date.
  jobs().setFavorite(true, c);

  const auto ids = [&](const std::optional<std::string>& text) {
    std::vector<std::int64_t> found;
    for (const auto& record : jobs().searchJobs(text)) found.push_back(*record.id);
    return found;
  };
  // Favourites first, then newest first.
  EXPECT_EQ(ids(std::nullopt), (std::vector<std::int64_t>{c, h, hb, img}));
  // Text of blanks alone means no filter. Other text is used untrimmed: the leading space in the
  // next search finds Old harbour but not harbour first, which has nothing before the word.
  EXPECT_EQ(ids("   "), ids(std::nullopt));
  EXPECT_EQ(ids(" harbour"), (std::vector<std::int64_t>{h}));
  EXPECT_EQ(ids("HARBOUR"), (std::vector<std::int64_t>{h, hb}));
  // The underscore and the percent sign keep their LIKE meaning, one character and a run of
  // characters, so sc_ns finds scans.
  EXPECT_EQ(ids("sc_ns"), (std::vector<std::int64_t>{img}));
  EXPECT_EQ(ids("a_b"), (std::vector<std::int64_t>{h, hb, img}));  // "arb" of harbour too
  EXPECT_EQ(ids("scans%tif"), (std::vector<std::int64_t>{img}));
  EXPECT_EQ(ids("kel"), (std::vector<std::int64_t>{c}));
  // The quote is searched for as plain text: no row matches, and the four jobs are still there.
  EXPECT_EQ(ids("'; DROP TABLE jobs; --"), std::vector<std::int64_t>{});
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 4);
}

TEST_F(PrintJobStoreTest, TheHistoryOrderComesFromAnIndexNotASort) {
  // A sort would copy every row, tickets and thumbnails included, on each search.
  std::string plan;
  // SQLite names a TEMP B-TREE in the plan when it has to sort. The SQL is written out here, so a
  // change to the store's own query has to be repeated in this test.
  for (const auto& row : database()->query(
           "EXPLAIN QUERY PLAN SELECT jobs.* FROM jobs LEFT JOIN clients ON clients.id = jobs.client_id\n"
           "ORDER BY jobs.is_favorite DESC, jobs.created_at DESC"))
    plan += row.text("detail").value_or("") + "\n";
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  EXPECT_NE(plan.find("jobs_by_favorite_created"), std::string::npos) << plan;
}

TEST_F(PrintJobStoreTest, RenderColumnsAndThumbnails) {
  const auto a = add("a", "queued", 2);
  const auto b = add("b", "queued", 1);
  add("c", "done");
  // Skipped still counts as awaiting a render; rendered, further down, ends it. The list follows
  // queue places, b at 1 before a at 2, and leaves out the done job.
  jobs().setRenderState("skipped", "", std::nullopt, std::nullopt, a);
  std::vector<std::int64_t> awaiting;
  for (const auto& record : jobs().jobsAwaitingRender()) awaiting.push_back(*record.id);
  EXPECT_EQ(awaiting, (std::vector<std::int64_t>{b, a}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs WHERE render_stream_path = ''"), 1);  // empty stays TEXT

  jobs().setRenderState("rendered", "/c/job.prn", "key", std::nullopt, b);
  EXPECT_EQ(jobs().jobsAwaitingRender().size(), 1u);
  const auto rows = jobs().renderRows();
  // These are the jobs with a render state, so c is missing. Here a, inserted earlier, comes
  // before b despite its later queue place.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (app::PrintJobStore::RenderRow{b, "queued", "rendered", "/c/job.prn"}));
  jobs().clearRenderState(a);
  jobs().clearRenderState(b);
  EXPECT_TRUE(jobs().renderRows().empty());

  const auto withImage = *jobs().insert(job("t"), {image("/t")}).id;
  EXPECT_EQ(jobs().jobsWithoutSheetThumbnail().size(), 4u);
  jobs().setSheetThumbnail({0xFF, 0xD8}, withImage);
  EXPECT_EQ(jobs().job(withImage)->sheetThumbnail, (std::vector<std::uint8_t>{0xFF, 0xD8}));
  const auto missing = jobs().imagesWithoutThumbnail();
  ASSERT_EQ(missing.size(), 1u);
  jobs().setThumbnail({1}, *missing[0].id);
  EXPECT_TRUE(jobs().imagesWithoutThumbnail().empty());
}

TEST_F(PrintJobStoreTest, ClosedDatabaseFails) {
  database()->close();
  // Reads and writes both throw, so a closed database is not mistaken for an empty queue.
  EXPECT_THROW(jobs().queueJobs(), shared::SorvaneDatabaseError);
  EXPECT_THROW(jobs().insert(job("x"), {}), shared::SorvaneDatabaseError);
}

}  // namespace
