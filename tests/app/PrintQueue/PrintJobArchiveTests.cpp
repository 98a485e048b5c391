/*
 * Checks the history archive from both ends: the JSON it writes, read by jq as an independent
 * reader, and what the store makes of an archive it imports. Decoding and importing are separate
 * steps with separate failures: malformed text throws a DecodingError before the store is
 * involved, while a newer format version decodes and is refused on import. Import counts are
 * written as imported, then skipped. Archive dates carry milliseconds, fewer digits than the
 * store's own times, and several tests depend on the two still matching.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintJobArchive.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using app::PrintJobArchive;
using printqueuetest::StoreFixture;

// jq's answer for a filter over the file, as a user would check it.
std::string jq(const std::filesystem::path& file, const std::string& filter) {
  // The -r option prints strings without quotes, and jq ends each result with a newline, which is
  // why the expected values end in one. A filter that fails gives a non-zero exit status and is
  // reported with jq's own error text.
  platform::ProcessRequest request;
  request.executable = "/usr/bin/jq";
  request.arguments = {"-r", filter, file.string()};
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return result.standardOutput;
}

class PrintJobArchiveTest : public StoreFixture {
 protected:
  // Two jobs with sub-millisecond creation times, a client card, images and blobs.
  void fill() {
    auto first = job("Harbour");
    first.createdAt += std::chrono::nanoseconds(123'456'789);
    // The zero and 0xFF bytes cannot stand in JSON text as they are, so the blob survives only if
    // it is carried as base64.
    first.vendorBlob = std::vector<std::uint8_t>{'{', '"', 'v', '"', '}', 0, 0xFF};
    first.sheetThumbnail = std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF};
    first.colorLabel = 4;
    first.isFavorite = true;
    auto placed = image("/photos/harbour.tif");
    placed.contentHash = std::string(64, 'a');
    placed.scale = 98.5;
    placed.placement = std::vector<std::uint8_t>{'{', '}'};
    const auto id = *jobs().insert(first, {placed, image("/photos/b.tif")}).id;
    app::ClientRecord card;
    // The spaces are deliberate: the business is kept as typed, while the client name derived from
    // it is trimmed.
    card.business = " Darkroom Co ";
    card.email = "hello@example.org";
    jobs().saveClient(card, id);

    // An empty job name, which the archive must treat as no name at all.
    auto second = job("");
    second.createdAt += std::chrono::microseconds(999'999);
    jobs().insert(second, {});
  }
};

TEST_F(PrintJobArchiveTest, ExportPassesJqAndImportsIntoAnEmptyStoreThenSkips) {
  fill();
  auto archive = jobs().exportArchive(std::nullopt, "Velinor");
  // The names are optional in an archive. Here they are present but empty.
  archive.colorLabelNames = std::map<std::string, std::string>{};
  ASSERT_EQ(archive.jobs.size(), 2u);
  const auto file = testsupport::temporaryHome() / "History.sorvanehistory";
  platform::writeFileAtomically(file, archive.encoded());

  EXPECT_EQ(jq(file, ".formatVersion"), "1\n");
  EXPECT_EQ(jq(file, ".jobs | length"), "2\n");
  EXPECT_EQ(jq(file, ".jobs[0].clientName"), "Darkroom Co\n");
  EXPECT_EQ(jq(file, ".jobs[0].clientBusiness"), " Darkroom Co \n");
  EXPECT_EQ(jq(file, ".jobs[0].createdAt"), "2023-11-14T22:13:20.123+0000\n");
  EXPECT_EQ(jq(file, ".jobs[0].vendorBlob | @base64d | .[0:5]"), "{\"v\"}\n");
  // keys returns the names sorted, so the comparison does not depend on the order they were
  // written in, and a field added to or dropped from the format shows up here.
  EXPECT_EQ(jq(file, ".jobs[0].images[0] | keys | join(\",\")"),
            "contentHash,filePath,h,marginBottom,marginLeft,marginRight,marginTop,markStyle,placement,scale,w,x,y\n");
  // Missing text is left out of the job instead of being written as null or an empty string, while
  // the favourite flag and colour label are written even at their defaults.
  EXPECT_EQ(jq(file, ".jobs[1] | has(\"jobName\"), has(\"clientName\"), .isFavorite, .colorLabel"),
            "false\nfalse\nfalse\n0\n");
  EXPECT_EQ(jq(file, ".colorLabelNames | length"), "0\n");

  // Back into the same store: every job is already there.
  const auto read = PrintJobArchive::decode(platform::readFileText(file));
  EXPECT_EQ(read.jobs.size(), 2u);
  // The stored times have digits below the millisecond that the archive lost, for example
  // .123456789 against .123. The jobs must still be recognised, or each export read back would
  // double the history.
  EXPECT_EQ(jobs().importArchive(read), (app::PrintJobStore::ImportCounts{0, 2}));

  // Into an empty store: all of them, cards included.
  app::SorvaneStore other;
  other.configure("Velinor", testsupport::temporaryHome() / "other.sqlite");
  app::PrintJobStore empty(other.requireDatabase());
  EXPECT_EQ(empty.importArchive(read), (app::PrintJobStore::ImportCounts{2, 0}));
  const auto imported = empty.searchJobs(std::nullopt);
  ASSERT_EQ(imported.size(), 2u);
  EXPECT_EQ(imported[0].clientName, "Darkroom Co");
  // Compares the whole blob, including the zero and 0xFF bytes that the jq check above leaves out.
  EXPECT_EQ(imported[0].vendorBlob, archive.jobs[0].vendorBlob);
  EXPECT_EQ(imported[0].colorLabel, 4);
  EXPECT_EQ(empty.client(*imported[0].id)->email, "hello@example.org");
  EXPECT_EQ(empty.images(*imported[0].id).size(), 2u);
  // The placements come back in their original order: the first is the one that was scaled to
  // 98.5.
  EXPECT_EQ(empty.images(*imported[0].id)[0].scale, 98.5);
  EXPECT_EQ(imported[1].jobName, std::nullopt);
  // Now the stored times came from the archive itself, and the second import must skip both jobs
  // as well.
  EXPECT_EQ(empty.importArchive(read), (app::PrintJobStore::ImportCounts{0, 2}));
  // Read by the sqlite3 tool, outside the app. The integrity check prints ok, and the foreign key
  // check prints one row per violation, so no output means none.
  EXPECT_EQ(storetest::sqlite3(testsupport::temporaryHome() / "other.sqlite", "PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(storetest::sqlite3(testsupport::temporaryHome() / "other.sqlite", "PRAGMA foreign_key_check;"), "");
}

TEST_F(PrintJobArchiveTest, ImportKeepsTheUsersCardAndFillsOnlyItsEmptyFields) {
  fill();
  auto read = jobs().exportArchive(std::nullopt, "Velinor");
  // The same client again with no contact fields at all, as an older export has them.
  auto bare = read.jobs[0];
  // A minute later, so it counts as a job of its own and not as a duplicate of the one it was
  // copied from.
  bare.createdAt += std::chrono::seconds(60);
  // Only the client name is left to connect this job with a card.
  bare.clientBusiness = bare.clientEmail = std::nullopt;
  read.jobs.push_back(bare);

  // Another store whose user keeps the card as "darkroom co", with its own
  // email and phone and a job of its own linked to it.
  app::SorvaneStore other;
  other.configure("Velinor", testsupport::temporaryHome() / "other.sqlite");
  app::PrintJobStore local(other.requireDatabase());
  auto mine = job("Mine");
  mine.createdAt -= std::chrono::hours(24);
  const auto mineID = *local.insert(mine, {}).id;
  app::ClientRecord card;
  card.name = "darkroom co";
  card.email = "studio@example.org";
  card.phone = "+44 20 7946 0000";
  local.saveClient(card, mineID);

  // The two jobs from fill() and the added copy are all new to this store.
  EXPECT_EQ(local.importArchive(read), (app::PrintJobStore::ImportCounts{3, 0}));
  const auto count = other.requireDatabase()->scalarInteger("SELECT COUNT(*) FROM clients");
  // \"Darkroom Co\" and \"darkroom co\" are the same client: the match ignores case, so no second
  // card is made.
  EXPECT_EQ(count, 1);
  for (const auto& stored : local.searchJobs(std::nullopt)) {
    // The unnamed job from fill() has no client and so no card to check.
    if (!stored.clientName) continue;
    const auto linked = local.client(*stored.id);
    ASSERT_TRUE(linked) << stored.jobName.value_or("");
    // The name, email and phone already on the card win over the archive's values, here for the
    // imported jobs as well as the user's own.
    EXPECT_EQ(linked->name, "darkroom co");
    EXPECT_EQ(linked->email, "studio@example.org");
    EXPECT_EQ(linked->phone, "+44 20 7946 0000");
    // Empty on the card, so the archive's business fills it.
    EXPECT_EQ(linked->business, " Darkroom Co ");
  }
  EXPECT_EQ(local.job(mineID)->clientName, "darkroom co");
}

TEST_F(PrintJobArchiveTest, ImportDefaultsDuplicatesAndCards) {
  // Leaves out optional keys, gives notes as null and adds an unknown key. None of this may stop
  // the decoding.
  const auto archive = PrintJobArchive::decode(R"({
    "formatVersion": 1, "exportedAt": "2024-03-05T14:07:09.123+0000", "exportedBy": "Other",
    "unknownKey": [1, 2],
    "jobs": [
      {"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "queued", "images": [],
       "clientBusiness": "  Prints Ltd ", "notes": null},
      {"createdAt": "2024-03-05T15:07:09.123+0100", "sourceApp": "A", "status": "done", "images": []},
      {"createdAt": "2024-03-05T14:07:10.000+0000", "sourceApp": "A", "status": "done", "jobName": "x",
       "clientFirstName": "  ", "images": [{"filePath": "/p", "x": 1, "y": 2, "w": 3, "h": 4, "marginTop": 0,
       "marginRight": 0, "marginBottom": 0, "marginLeft": 0.5, "markStyle": "line"}]}
    ]})");
  EXPECT_EQ(platform::formatISO8601(archive.exportedAt, true), "2024-03-05T14:07:09.123Z");
  // The second job is the first one again (same instant, written with another offset).
  EXPECT_EQ(jobs().importArchive(archive), (app::PrintJobStore::ImportCounts{2, 1}));
  const auto all = jobs().searchJobs(std::nullopt);
  ASSERT_EQ(all.size(), 2u);
  // Results come newest first, so the job at 14:07:09.123 follows the one at 14:07:10.000.
  const auto& queued = all[1];
  EXPECT_EQ(queued.status, "queued");
  EXPECT_FALSE(queued.isFavorite);
  EXPECT_EQ(queued.colorLabel, 0);
  // The archive gives no client name, so it is taken from the business, trimmed. The card below
  // keeps the business with its spaces.
  EXPECT_EQ(queued.clientName, "Prints Ltd");
  EXPECT_EQ(jobs().client(*queued.id)->business, "  Prints Ltd ");
  EXPECT_EQ(all[0].clientName, std::nullopt);  // blank client fields: no card
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clients"), 1);
  EXPECT_EQ(jobs().images(*all[0].id)[0].marginLeft, 0.5);

  // A stored job without a name matches an archived one without a name.
  database()->run("UPDATE jobs SET job_name = '' WHERE id = ?", {*queued.id});
  // All three archived jobs are skipped: the first two match the job whose name is now an empty
  // string, the third matches by its own name.
  EXPECT_EQ(jobs().importArchive(archive).skipped, 3);
}

TEST_F(PrintJobArchiveTest, BadArchivesFailBeforeAnyJob) {
  // The smallest job that decodes, used as the valid part around a fault.
  const std::string job =
      R"({"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": []})";
  // Builds an archive around the given jobs text. The date can be replaced to test exportedAt
  // alone.
  const auto wrap = [&](const std::string& jobs, const std::string& date = "2024-03-05T14:07:09.123+0000") {
    return R"({"formatVersion": 1, "exportedBy": "B", "exportedAt": ")" + date + R"(", "jobs": )" + jobs + "}";
  };
  // Covers text that is not an archive object, missing keys, values of the wrong type, and dates
  // that are malformed, impossible such as 30 February, or out of range. A single bad job is
  // enough to refuse the whole archive.
  const std::vector<std::string> bad = {
      "not json",
      "[]",
      R"({"formatVersion": 1, "exportedBy": "B", "jobs": []})",
      R"({"formatVersion": "1", "exportedBy": "B", "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": []})",
      R"({"formatVersion": 1.5, "exportedBy": "B", "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": []})",
      wrap("{}"),
      wrap("[" + job + ", 5]"),
      wrap("[]", "2024-03-05T14:07:09Z"),
      wrap("[]", "2024-03-05 14:07:09.123+0000"),
      wrap("[]", "2024-02-30T14:07:09.123+0000"),
      // Outside what the clock holds (about 1677 to 2262): refused, never
      // wrapped to a date in 2224.
      wrap("[]", "1639-12-31T23:59:59.999-0130"),
      wrap("[]", "9999-12-31T23:59:59.999+0000"),
      wrap(R"([{"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done"}])"),
      wrap(R"([{"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": [],
               "isFavorite": 1}])"),
      wrap(R"([{"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": [],
               "vendorBlob": "not*base64"}])"),
      wrap(R"([{"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done",
               "images": [{"filePath": "/p", "x": "1"}]}])"),
      R"({"formatVersion": 1, "exportedBy": "B", "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": [],
          "colorLabelNames": {"1": 2}})",
  };
  for (const auto& text : bad) EXPECT_THROW(PrintJobArchive::decode(text), platform::DecodingError) << text;
  // The counterpart to the cases above: the same wrapper with a valid job decodes, so the wrapper
  // is not what makes them fail.
  EXPECT_NO_THROW(PrintJobArchive::decode(wrap("[" + job + "]")));

  // Dates the history cannot hold are refused, not read as another date.
  for (const char* date : {"9999-12-31T00:00:00.000+0000", "1600-01-01T00:00:00.000+0000",
                           "2262-04-12T00:00:00.000+0000", "1677-09-21T00:00:00.000+0000"}) {
    const std::string createdAt = R"({"createdAt": ")" + std::string(date) + R"(", "sourceApp": "A", "status": "done", "images": []})";
    // Caught by hand instead of with EXPECT_THROW because the message is compared too. It has to
    // name the date and the path to the field, including the job's index.
    try {
      PrintJobArchive::decode(wrap("[" + createdAt + "]"));
      ADD_FAILURE() << date << " was read";
    } catch (const platform::DecodingError& error) {
      EXPECT_EQ(std::string(error.what()), "The date \"" + std::string(date) +
                                               "\" of \"jobs[0].createdAt\" lies outside the years 1678 to 2261 "
                                               "that the history can hold.");
    }
  }
  // Both limits are inclusive and must come back unchanged. A 64-bit nanosecond clock reaches a
  // little past them on either side, but only whole years are accepted.
  for (const char* date : {"2261-12-31T23:59:59.999+0000", "1678-01-01T00:00:00.000+0000"}) {
    const auto read = PrintJobArchive::decode(wrap("[]", date));
    EXPECT_EQ(PrintJobArchive::formatDate(read.exportedAt), date);
  }
}

TEST_F(PrintJobArchiveTest, NewerFormatIsRefusedAndChangesNothing) {
  // 4294967296 is 2 to the 32nd and becomes 0 if cut to 32 bits; 18446744073709551615 is the
  // largest unsigned 64-bit value and becomes -1 if read as signed. Either would then pass for an
  // old format.
  for (const auto* version : {"2", "4294967296", "18446744073709551615"}) {
    // Decoding accepts the higher number. The refusal comes from importArchive, which is why the
    // decode stands outside the try block.
    const auto archive = PrintJobArchive::decode(
        std::string(R"({"formatVersion": )") + version +
        R"(, "exportedBy": "B", "exportedAt": "2024-03-05T14:07:09.123+0000", "jobs": [
        {"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": []}]})");
    try {
      jobs().importArchive(archive);
      ADD_FAILURE() << version;
    } catch (const shared::SorvaneDatabaseError& error) {
      // Only version 2 has its full message compared. The kind of error is checked for all three.
      if (std::string(version) == "2") {
        EXPECT_STREQ(error.what(),
                     "Migration to schema v2 failed: this archive was written by a newer version of the app");
      }
      EXPECT_EQ(error.kind(), shared::SorvaneDatabaseError::Kind::migrationFailed);
    }
  }
  // None of the three archives may leave a job behind, although each holds a valid one.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 0);
}

TEST_F(PrintJobArchiveTest, FailedJobKeepsEarlierOnesAndTheCounts) {
  const auto archive = PrintJobArchive::decode(R"({
    "formatVersion": 1, "exportedAt": "2024-03-05T14:07:09.123+0000", "exportedBy": "Other", "jobs": [
      {"createdAt": "2024-03-05T14:07:09.123+0000", "sourceApp": "A", "status": "done", "images": []},
      {"createdAt": "2024-03-05T14:07:10.123+0000", "sourceApp": "A", "status": "done", "images": [],
       "clientEmail": "refused@example.org"}]})");
  // The card of the second job cannot be written: its job must go with it.
  database()->execute(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON clients BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Filled in through a pointer, since a call that throws cannot return its counts.
  app::PrintJobStore::ImportCounts counts;
  EXPECT_THROW(jobs().importArchive(archive, &counts), shared::SorvaneDatabaseError);
  EXPECT_EQ(counts, (app::PrintJobStore::ImportCounts{1, 0}));
  // The first job was complete before the failure and stays. The second job's row is undone
  // together with the card that could not be written.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs"), 1);
}

TEST(PrintJobArchiveDateTest, MillisecondsInUTCWhateverTheZone) {
  const char* saved = std::getenv("TZ");
  // Copied into a string, because the setenv call below may invalidate the pointer from getenv.
  const std::string previous = saved ? saved : "";
  // This zone is 5 hours 30 minutes ahead of UTC, so a date formatted in local time would read
  // 19:37 instead of 14:07.
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  // The fraction .1239 tells cutting from rounding: the text must say .123, where rounding would
  // give .124.
  const auto date = platform::dateFromSecondsSince1970(1709647629.1239);
  EXPECT_EQ(PrintJobArchive::formatDate(date), "2024-03-05T14:07:09.123+0000");
  // Parsing gives the instant cut down to whole milliseconds, not the original one.
  EXPECT_EQ(PrintJobArchive::parseDate("2024-03-05T14:07:09.123+0000"),
            std::chrono::floor<std::chrono::milliseconds>(date));
  // The clock's ends: the first and last whole years it holds read back.
  for (const char* text : {"1678-01-01T00:00:00.000+0000", "2261-12-31T23:59:59.999+0000"})
    EXPECT_EQ(PrintJobArchive::formatDate(*PrintJobArchive::parseDate(text)), text);
  // The zone applies to the whole process, so it is put back for later tests. A variable that was
  // not set is removed, since an empty TZ is not the same as none.
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(PrintJobArchiveLabelsTest, NamesTravelWithTheArchive) {
  // Two separate sets of defaults stand for the sender's and the receiver's settings.
  platform::UserDefaults mine;
  app::ColorLabelStore::setName("Finals", 2, mine);
  PrintJobArchive archive;
  archive.colorLabelNames = app::ColorLabelStore::customNames(mine);
  const auto read = PrintJobArchive::decode(archive.encoded());
  platform::UserDefaults theirs;
  app::ColorLabelStore::setName("Proofs", 2, theirs);
  // The receiver already has a name for label 2, so the archive's \"Finals\" must not replace
  // \"Proofs\".
  app::ColorLabelStore::mergeCustomNames(read.colorLabelNames.value_or(std::map<std::string, std::string>{}), theirs);
  EXPECT_EQ(app::ColorLabelStore::name(2, theirs), "Proofs");
  // The whole archive is compared, so the fields left at their defaults must survive encoding and
  // decoding as well.
  EXPECT_EQ(read, archive);
}

}  // namespace
