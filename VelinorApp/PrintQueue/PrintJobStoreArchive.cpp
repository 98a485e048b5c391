// The archive half of PrintJobStore: export to and import from a
// PrintJobArchive.
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"

#include "platform/core/Dates.hpp"
#include "platform/core/Text.hpp"

#include <cmath>
#include <limits>

namespace app {

namespace {

// An image row and an archived image carry the same fields under the same
// names; ids stay behind.
template <class To, class From>
To copyImage(const From& from) {
  // One body serves both directions, export and import. A field added to both types must be added
  // here as well, or it is silently dropped on the way.
  To to;
  to.filePath = from.filePath;
  to.contentHash = from.contentHash;
  to.x = from.x;
  to.y = from.y;
  to.w = from.w;
  to.h = from.h;
  to.marginTop = from.marginTop;
  to.marginRight = from.marginRight;
  to.marginBottom = from.marginBottom;
  to.marginLeft = from.marginLeft;
  to.scale = from.scale;
  to.markStyle = from.markStyle;
  to.placement = from.placement;
  to.thumbnail = from.thumbnail;
  return to;
}

// Rounds towards the earlier time: 12.3456 s becomes 12.345 s. Unlike a plain duration cast, floor
// does so for times before 1970 too.
std::chrono::system_clock::time_point toMilliseconds(std::chrono::system_clock::time_point date) {
  return std::chrono::floor<std::chrono::milliseconds>(date);
}

// Whitespace decides only whether the text counts as blank; other text is passed on untrimmed.
shared::SQLValue nonBlankOrNull(const std::optional<std::string>& text) {
  if (!text || platform::trimWhitespaceAndNewlines(*text).empty()) return {};
  return *text;
}

}  // namespace

bool PrintJobStore::clientNamed(const std::string& name) {
  return !database_->query("SELECT id FROM clients WHERE name = ? COLLATE NOCASE", {name}).empty();
}

// Builds one UPDATE in which each column decides for itself. A column with text keeps it; a blank
// one takes the card's value, or stays as it is when the card has none. With a stored phone and an
// empty email, for example, only the email is filled in.
void PrintJobStore::fillEmptyClientFields(const ClientRecord& card, std::int64_t jobID) {
  std::string assignments;
  std::vector<shared::SQLValue> values;
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"first_name", &card.firstName}, {"last_name", &card.lastName}, {"business", &card.business},
      {"email", &card.email},          {"phone", &card.phone},        {"address", &card.address}};
  for (const auto& [column, value] : fields) {
    if (!assignments.empty()) assignments += ",\n    ";
    // Only the fixed column names above are joined into the SQL. The contact values are bound, in
    // the same order as the assignments.
    assignments += std::string(column) + " = CASE WHEN TRIM(COALESCE(" + column + ", '')) = '' THEN COALESCE(?, " +
                   column + ") ELSE " + column + " END";
    values.push_back(nonBlankOrNull(*value));
  }
  // The job's id belongs to the WHERE, so it has to be bound after the six field values.
  values.emplace_back(jobID);
  database_->run("UPDATE clients\nSET " + assignments + "\nWHERE id = (SELECT client_id FROM jobs WHERE id = ?)",
                 values);
}

// Queue place, verification time and render columns are not exported. Card and images are read by
// separate queries for each job, with no transaction around the whole export.
PrintJobArchive PrintJobStore::exportArchive(const std::optional<std::string>& matching,
                                             const std::string& exportedBy) {
  PrintJobArchive archive;
  archive.exportedAt = clock_.now();
  archive.exportedBy = exportedBy;
  for (const auto& record : searchJobs(matching)) {
    if (!record.id) continue;
    PrintJobArchive::ArchivedJob job;
    job.createdAt = record.createdAt;
    job.sourceApp = record.sourceApp;
    job.jobName = record.jobName;
    job.notes = record.notes;
    job.status = record.status;
    job.paperSize = record.paperSize;
    job.mediaName = record.mediaName;
    job.quality = record.quality;
    job.qtrCurve = record.qtrCurve;
    job.outputMode = record.outputMode;
    job.profile = record.profile;
    job.intent = record.intent;
    job.vendorBlob = record.vendorBlob;
    job.sheetThumbnail = record.sheetThumbnail;
    job.isFavorite = record.isFavorite;
    job.colorLabel = record.colorLabel;
    if (const auto card = client(*record.id)) {
      // Import looks the client up by this name, so the display name is exported, not the raw name
      // column.
      job.clientName = card->displayName();
      job.clientFirstName = card->firstName;
      job.clientLastName = card->lastName;
      job.clientBusiness = card->business;
      job.clientEmail = card->email;
      job.clientPhone = card->phone;
      job.clientAddress = card->address;
    } else {
      job.clientName = record.clientName;
    }
    for (const auto& row : images(*record.id))
      job.images.push_back(copyImage<PrintJobArchive::ArchivedImage>(row));
    archive.jobs.push_back(std::move(job));
  }
  return archive;
}

// The SQL narrows the candidates with a window wider than either test below needs, and the loop
// then decides. A missing job name equals an empty one, since insertRows stores both as NULL.
bool PrintJobStore::isArchivedJobStored(const PrintJobArchive::ArchivedJob& job) {
  // Archives hold milliseconds, truncated, while the store keeps the clock's
  // full precision: a job matches when it lies within half a millisecond, or
  // when its time written as the archive writes it is the archived time.
  const auto rows = database_->query(
      "SELECT id, created_at FROM jobs\n"
      "WHERE ABS(created_at - ?) < 0.0015 AND source_app = ?\n"
      "  AND COALESCE(job_name, '') = ?",
      {platform::secondsSince1970(job.createdAt), job.sourceApp, job.jobName.value_or("")});
  const auto archived = platform::secondsSince1970(job.createdAt);
  for (const auto& row : rows) {
    const auto stored = row.doubleValue("created_at");
    if (!stored) continue;
    // Compares with a tolerance because the times are floating-point seconds.
    if (std::abs(*stored - archived) < 0.0005) return true;
    // A job stored at 100.0007 s is archived as 100.000 s. The gap of 0.0007 fails the test above,
    // but cut to milliseconds both are 100.000, so they match.
    if (toMilliseconds(storedDate(*stored)) == toMilliseconds(job.createdAt)) return true;
  }
  return false;
}

PrintJobStore::ImportCounts PrintJobStore::importArchive(const PrintJobArchive& archive, ImportCounts* progress) {
  if (archive.formatVersion > PrintJobArchive::currentFormatVersion) {
    // The error takes a 32-bit version, so a larger number is capped instead of wrapping round.
    const auto version = archive.formatVersion > std::numeric_limits<std::int32_t>::max()
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(archive.formatVersion);
    throw shared::SorvaneDatabaseError::migrationFailed(version,
                                                        "this archive was written by a newer version of the app");
  }
  ImportCounts counts;
  // Counting directly in the caller's object keeps the numbers readable after an exception, when
  // nothing is returned.
  ImportCounts& current = progress ? *progress : counts;
  current = {};
  for (const auto& job : archive.jobs) {
    // Jobs imported earlier in this run are already stored, so a job that appears twice in the
    // archive is skipped the second time.
    if (isArchivedJobStored(job)) {
      ++current.skipped;
      continue;
    }
    PrintJobRecord record;
    record.createdAt = job.createdAt;
    record.sourceApp = job.sourceApp;
    record.jobName = job.jobName;
    record.clientName = job.clientName;
    record.notes = job.notes;
    record.status = job.status;
    record.paperSize = job.paperSize;
    record.mediaName = job.mediaName;
    record.quality = job.quality;
    record.qtrCurve = job.qtrCurve;
    record.outputMode = job.outputMode;
    record.profile = job.profile;
    record.intent = job.intent;
    record.vendorBlob = job.vendorBlob;
    record.sheetThumbnail = job.sheetThumbnail;
    // Both values may be absent from an archive; the job is then no favourite and has label 0.
    record.isFavorite = job.isFavorite.value_or(false);
    record.colorLabel = job.colorLabel.value_or(0);
    std::vector<PrintJobImage> rows;
    for (const auto& image : job.images) rows.push_back(copyImage<PrintJobImage>(image));
    ClientRecord card;
    card.name = job.clientName.value_or("");
    card.firstName = job.clientFirstName;
    card.lastName = job.clientLastName;
    card.business = job.clientBusiness;
    card.email = job.clientEmail;
    card.phone = job.clientPhone;
    card.address = job.clientAddress;
    // The job and its card together: a failure leaves neither half behind.
    database_->transaction([&] {
      // Has to be asked before insertRows, which creates a missing client and would make the
      // answer always yes.
      const bool cardExisted = record.clientName && !record.clientName->empty() && clientNamed(*record.clientName);
      const auto jobID = insertRows(record, rows);
      // Nothing more to store: insertRows has already linked a client if the job names one.
      if (card.isBlank()) return;
      // The user's own card keeps what it holds; the archive only fills its gaps.
      if (cardExisted) return fillEmptyClientFields(card, jobID);
      card.name = card.displayName();
      // If insertRows has just created the client from its name, this fills in that row. If the
      // archive gave contact fields but no name, the job has no client yet and one is created and
      // linked here.
      saveClientHere(card, jobID);
    });
    // Counted after the transaction has returned, so a job that fails is not included.
    ++current.imported;
  }
  return current;
}

}  // namespace app
