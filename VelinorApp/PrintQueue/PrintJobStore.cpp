/*
 * Turns operations on print jobs into SQL and decodes the rows that come back. A claim moves a job
 * from queued to printing; it then ends as done or failed, and enqueuing makes it queued again.
 * Place in the queue is the integer queue_order, with the row id standing in when it is NULL. Job
 * lists are read through jobs and image lists through imageRows. insertRows and the methods ending
 * in Here open no transaction themselves, so callers can join them with other writes in one.
 */
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"

#include "platform/core/Dates.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace app {

namespace {

using shared::SQLValue;

// Text or NULL: nil and the empty string are NULL, tested as passed.
SQLValue textOrNull(const std::optional<std::string>& text) {
  if (!text || text->empty()) return SQLValue();
  return SQLValue(*text);
}

// Unlike textOrNull, an empty string is kept as empty text and nil alone becomes NULL.
SQLValue optionalText(const std::optional<std::string>& text) { return text ? SQLValue(*text) : SQLValue(); }

SQLValue blobOrNull(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? SQLValue(*bytes) : SQLValue();
}

SQLValue dateOrNull(const std::optional<std::chrono::system_clock::time_point>& date) {
  return date ? SQLValue(platform::secondsSince1970(*date)) : SQLValue();
}

// The LEFT JOIN keeps jobs that have no client, with NULL client columns. Images are counted in a
// subquery because joining them would repeat a job once per image. The text stops before WHERE so
// that callers can append their own conditions.
const char* const jobQuery =
    "SELECT jobs.*, clients.name AS client_name,\n"
    "       clients.email AS client_email,\n"
    "       clients.first_name AS client_first_name,\n"
    "       clients.last_name AS client_last_name,\n"
    "       (SELECT COUNT(*) FROM job_images WHERE job_images.job_id = jobs.id) AS image_count\n"
    "FROM jobs\n"
    "LEFT JOIN clients ON clients.id = jobs.client_id";

const std::string jobByIDQuery = std::string(jobQuery) + "\nWHERE jobs.id = ?";

// Failed jobs are listed too, at the place they held. A job without queue_order sorts by its id:
// id 7 with NULL falls between orders 6 and 8. The id also settles ties.
const std::string queueJobsQuery = std::string(jobQuery) +
                                   "\nWHERE jobs.status IN ('queued', 'printing', 'failed')\n"
                                   "ORDER BY COALESCE(jobs.queue_order, jobs.id), jobs.id";

// Has ten placeholders, a number searchedJobs repeats when it binds, so a new column here needs a
// change there. EXISTS lists a job once even when several of its images match. A LIKE on a NULL
// column does not match but does not spoil the other tests, so a job without a client is still
// found by its name.
const char* const searchClause =
    "\nWHERE jobs.job_name LIKE ? OR clients.name LIKE ? OR jobs.notes LIKE ?\n"
    "   OR jobs.paper_size LIKE ? OR jobs.media_name LIKE ?\n"
    "   OR clients.first_name LIKE ? OR clients.last_name LIKE ?\n"
    "   OR clients.business LIKE ? OR clients.email LIKE ?\n"
    "   OR EXISTS (SELECT 1 FROM job_images\n"
    "              WHERE job_images.job_id = jobs.id\n"
    "                AND job_images.file_path LIKE ?)";

const char* const searchOrder = "\nORDER BY jobs.is_favorite DESC, jobs.created_at DESC";

// The nineteen columns are bound by position in insertRows, so a change of order here must be made
// there too. failed_reason and the render columns are not named and start at their defaults.
const char* const insertJob =
    "INSERT INTO jobs (created_at, source_app, job_name, client_id, notes,\n"
    "                  status, queue_order, paper_size, media_name, quality,\n"
    "                  qtr_curve, output_mode, profile, intent, vendor_blob, blob_verified_at,\n"
    "                  sheet_thumbnail, is_favorite, color_label)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Size comes before position here: w, h, x, y. insertRows binds in this same order.
const char* const insertImage =
    "INSERT INTO job_images (job_id, file_path, content_hash, w, h, x, y,\n"
    "                        margin_top, margin_right, margin_bottom, margin_left,\n"
    "                        scale, mark_style, placement, thumbnail)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The first parameter is the copy's creation time, the second the id of the source job. The copy
// starts queued with no place, which enqueueCopy then assigns. Render columns and failed_reason
// are not carried over, so the copy does not point at the source's render stream. An unknown id
// selects nothing and therefore inserts nothing.
const char* const copyJob =
    "INSERT INTO jobs (created_at, source_app, job_name, client_id, notes,\n"
    "                  status, queue_order, paper_size, media_name, quality,\n"
    "                  qtr_curve, output_mode, profile, intent, vendor_blob, blob_verified_at,\n"
    "                  sheet_thumbnail, is_favorite, color_label)\n"
    "SELECT ?, source_app, job_name, client_id, notes,\n"
    "       'queued', NULL, paper_size, media_name, quality,\n"
    "       qtr_curve, output_mode, profile, intent, vendor_blob, blob_verified_at,\n"
    "       sheet_thumbnail, is_favorite, color_label\n"
    "FROM jobs WHERE id = ?";

// The new job's id is bound first and the source job's id second; swapping them would attach the
// images to the wrong job.
const char* const copyImages =
    "INSERT INTO job_images (job_id, file_path, content_hash, w, h, x, y,\n"
    "                        margin_top, margin_right, margin_bottom, margin_left,\n"
    "                        scale, mark_style, placement, thumbnail)\n"
    "SELECT ?, file_path, content_hash, w, h, x, y,\n"
    "       margin_top, margin_right, margin_bottom, margin_left,\n"
    "       scale, mark_style, placement, thumbnail\n"
    "FROM job_images WHERE job_id = ?";

// Writes the four render columns together, so no value from an earlier render stays beside a newer
// one.
const char* const renderStateUpdate =
    "UPDATE jobs SET render_state = ?, render_stream_path = ?, render_key = ?, render_error = ?\n"
    "WHERE id = ?";

}  // namespace

PrintJobStore::PrintJobStore(std::shared_ptr<shared::SorvaneDatabase> database, const platform::Clock& clock)
    : database_(std::move(database)), clock_(clock) {}

std::vector<PrintJobRecord> PrintJobStore::jobs(const std::string& sql, const std::vector<SQLValue>& bindings,
                                                bool roomForAll) {
  std::vector<PrintJobRecord> result;
  // A history of thousands would otherwise be moved several times as it
  // grows; untouched room costs no memory.
  if (roomForAll) {
    // Counts the whole table, which is an upper bound for a list with one row per job.
    const auto jobCount = database_->scalarInteger("SELECT COUNT(*) FROM jobs").value_or(0);
    // A negative count would turn into a huge size in the cast, hence the floor at zero.
    result.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, jobCount)));
  }
  // Built at the first row, when the column names are known, and reused for the rest. A query
  // without rows never builds one.
  std::optional<PrintJobRecordDecoder> decoder;
  // Decoded as read, by column position: no map per row, and the texts and
  // blobs move straight in.
  database_->queryEach(sql, bindings, [&](const std::vector<std::string>& columns, std::vector<SQLValue>& values) {
    if (!decoder) decoder.emplace(columns);
    result.push_back(decoder->decode(values));
  });
  return result;
}

std::vector<PrintJobImage> PrintJobStore::imageRows(const std::string& sql, const std::vector<SQLValue>& bindings) {
  const auto rows = database_->query(sql, bindings);
  std::vector<PrintJobImage> result;
  result.reserve(rows.size());
  for (const auto& row : rows) result.emplace_back(row);
  return result;
}

// The returned record is the one passed in with its new id, not a fresh read. If the client was
// matched in another letter case, clientName keeps the caller's spelling. An id already set on the
// job is ignored.
PrintJobRecord PrintJobStore::insert(const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
  const auto newID = database_->transaction([&] { return insertRows(job, images); });
  auto stored = job;
  stored.id = newID;
  return stored;
}

// Order matters: the client comes first because the job row stores its id, and the job comes
// before its images because they store the job's id. Run outside a transaction, a failure at an
// image would leave the job with part of its images.
std::int64_t PrintJobStore::insertRows(const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
  SQLValue clientID;
  // Without a client name, clientID stays NULL and the job has no client.
  if (job.clientName && !job.clientName->empty()) clientID = findOrCreateClient(*job.clientName);
  database_->run(insertJob, {platform::secondsSince1970(job.createdAt), job.sourceApp, textOrNull(job.jobName), clientID,
                             textOrNull(job.notes), job.status, SQLValue(job.queueOrder), textOrNull(job.paperSize),
                             textOrNull(job.mediaName), textOrNull(job.quality), textOrNull(job.qtrCurve),
                             textOrNull(job.outputMode), textOrNull(job.profile), textOrNull(job.intent),
                             blobOrNull(job.vendorBlob), dateOrNull(job.blobVerifiedAt),
                             blobOrNull(job.sheetThumbnail), job.isFavorite ? 1 : 0, job.colorLabel});
  // Must be read before the images are inserted, since each insert replaces the last row id.
  const auto jobID = database_->lastInsertRowID();
  for (const auto& image : images) {
    database_->run(insertImage,
                   {jobID, image.filePath, textOrNull(image.contentHash), image.w, image.h, image.x, image.y,
                    image.marginTop, image.marginRight, image.marginBottom, image.marginLeft, SQLValue(image.scale),
                    image.markStyle, blobOrNull(image.placement), blobOrNull(image.thumbnail)});
  }
  return jobID;
}

std::int64_t PrintJobStore::findOrCreateClient(const std::string& name) {
  // NOCASE folds ASCII letters alone: "ANNA" finds "Anna", but "ÉMILE" does not find "Émile".
  // Spaces around the name count as part of it.
  const auto rows = database_->query("SELECT id FROM clients WHERE name = ? COLLATE NOCASE", {name});
  if (!rows.empty()) {
    if (const auto id = rows.front().integer("id")) return *id;
  }
  database_->run("INSERT INTO clients (name) VALUES (?)", {name});
  return database_->lastInsertRowID();
}

std::optional<std::int64_t> PrintJobStore::enqueueCopy(std::int64_t jobID) {
  // Copy and position together: a failed enqueue must not leave a queued
  // copy without a place in the queue.
  return database_->transaction([&]() -> std::optional<std::int64_t> {
    database_->run(copyJob, {platform::secondsSince1970(clock_.now()), jobID});
    // changes() reports on the latest write, so it has to be asked directly after the copy. Zero
    // means the source job does not exist, and the transaction ends with nothing written.
    if (database_->scalarInteger("SELECT changes()").value_or(0) == 0) return std::nullopt;
    // Taken before copyImages runs, whose inserts would replace it.
    const auto newID = database_->lastInsertRowID();
    database_->run(copyImages, {newID, jobID});
    enqueueHere(newID, false);
    return newID;
  });
}

void PrintJobStore::deleteJob(std::int64_t jobID) { database_->run("DELETE FROM jobs WHERE id = ?", {jobID}); }

void PrintJobStore::enqueue(std::int64_t jobID, bool atFront) {
  database_->transaction([&] { enqueueHere(jobID, atFront); });
}

// Finds the place by stepping past the current end of the queue, so no other row is renumbered.
// Reading the end and writing the place are separate statements; callers wrap them in a
// transaction so that two jobs cannot get the same number.
void PrintJobStore::enqueueHere(std::int64_t jobID, bool atFront) {
  std::int64_t position = 0;
  if (atFront) {
    const auto smallest =
        database_->scalarInteger("SELECT MIN(queue_order) FROM jobs WHERE status IN ('queued', 'printing')");
    // With orders 3, 4 and 5 the front place is 2. With no order to go by it is 0, and later front
    // places go below zero, which sorts correctly.
    position = smallest.value_or(1) - 1;
  } else {
    const auto largest =
        database_->scalarInteger("SELECT MAX(queue_order) FROM jobs WHERE status IN ('queued', 'printing')");
    // With orders 3, 4 and 5 the back place is 6; with no order to go by it is 1.
    position = largest.value_or(0) + 1;
  }
  // Clears failed_reason because a failed job may be enqueued again and must not carry its old
  // error.
  database_->run("UPDATE jobs SET status = 'queued', queue_order = ?, failed_reason = NULL\nWHERE id = ?",
                 {position, jobID});
}

// The record is read after the claim has been committed. If that read throws, the job is already
// marked printing and stays so until something else changes its status.
std::optional<PrintJobRecord> PrintJobStore::claimNextQueued() {
  const auto claimed = claimNextQueuedID();
  if (!claimed) return std::nullopt;
  return job(*claimed);
}

// Selecting and marking share one transaction, so two callers cannot claim the same job.
// queue_order is left alone, which lets requeue put the job back where it was.
std::optional<std::int64_t> PrintJobStore::claimNextQueuedID() {
  return database_->transaction([&]() -> std::optional<std::int64_t> {
    const auto rows = database_->query(
        "SELECT id FROM jobs WHERE status = 'queued'\nORDER BY COALESCE(queue_order, id), id LIMIT 1");
    if (rows.empty()) return std::nullopt;
    const auto id = rows.front().integer("id");
    if (!id) return std::nullopt;
    database_->run("UPDATE jobs SET status = 'printing' WHERE id = ?", {*id});
    return id;
  });
}

std::optional<PrintJobRecord> PrintJobStore::job(std::int64_t jobID) {
  // The id matches at most one row, so the first is the answer and can be moved out of the
  // temporary list.
  auto found = jobs(jobByIDQuery, {jobID});
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// Gives up the queue place and stamps the current time in blob_verified_at, a value enqueueCopy
// hands on to later copies.
void PrintJobStore::markDone(std::int64_t jobID) {
  database_->run(
      "UPDATE jobs SET status = 'done', queue_order = NULL,\n"
      "                failed_reason = NULL, blob_verified_at = ?\n"
      "WHERE id = ?",
      {platform::secondsSince1970(clock_.now()), jobID});
}

// Keeps queue_order, so queueJobs goes on showing the failed job at its old place.
void PrintJobStore::markFailed(std::int64_t jobID, const std::string& reason) {
  database_->run("UPDATE jobs SET status = 'failed', failed_reason = ? WHERE id = ?", {reason, jobID});
}

// Changes the status alone: the job returns to the place it had, whereas enqueue would give it a
// new one at either end.
void PrintJobStore::requeue(std::int64_t jobID) {
  database_->run("UPDATE jobs SET status = 'queued' WHERE id = ?", {jobID});
}

// The status test makes this a no-op for a job that has meanwhile been claimed, and keeps finished
// jobs from turning into drafts.
void PrintJobStore::removeFromQueue(std::int64_t jobID) {
  database_->run(
      "UPDATE jobs SET status = 'draft', queue_order = NULL, failed_reason = NULL\n"
      "WHERE id = ? AND status IN ('queued', 'failed')",
      {jobID});
}

// Fails every job marked printing, whoever claimed it, so it has to run while no job is being
// printed.
void PrintJobStore::failInterruptedJobs() {
  database_->run(
      "UPDATE jobs SET status = 'failed',\n"
      "                failed_reason = 'interrupted \xE2\x80\x94 the app quit while this job was printing'\n"
      "WHERE status = 'printing'");
}

std::vector<PrintJobRecord> PrintJobStore::queueJobs() { return jobs(queueJobsQuery, {}); }

// Leaves out printing and failed jobs, so it can be smaller than the list from queueJobs.
std::int64_t PrintJobStore::queuedCount() {
  return database_->scalarInteger("SELECT COUNT(*) FROM jobs WHERE status = 'queued'").value_or(0);
}

std::vector<PrintJobRecord> PrintJobStore::searchJobs(const std::optional<std::string>& text) {
  return searchedJobs(text, std::nullopt);
}

std::vector<PrintJobRecord> PrintJobStore::searchJobsFirst(const std::optional<std::string>& text, std::size_t count) {
  return searchedJobs(text, count);
}

std::string PrintJobStore::searchSQL(bool matching) {
  return std::string(jobQuery) + (matching ? searchClause : "") + searchOrder;
}

std::vector<PrintJobRecord> PrintJobStore::searchedJobs(const std::optional<std::string>& text,
                                                      std::optional<std::size_t> count) {
  // Text of nothing but whitespace counts as no search and lists the whole history.
  const bool matching = text && !platform::trimWhitespaceAndNewlines(*text).empty();
  std::string sql = searchSQL(matching);
  std::vector<SQLValue> bindings;
  // The text as typed: "%" and "_" stay wildcards.
  if (matching) bindings.assign(10, SQLValue("%" + *text + "%"));
  // The LIMIT parameter is the last in the statement, so its value goes after the ten search
  // values.
  if (count) {
    sql += "\nLIMIT ?";
    // The cap of 2^40 keeps the signed value positive. A huge count could otherwise become
    // negative, which SQLite reads as no limit. A count of 0 returns no jobs.
    bindings.emplace_back(static_cast<std::int64_t>(std::min<std::size_t>(*count, std::size_t{1} << 40)));
  }
  // Reserving for the whole table pays off for the full list alone, not for a first few rows.
  return jobs(sql, bindings, !count);
}

// Both columns are overwritten, and nil or empty text clears them. A caller changing just the name
// must pass the current notes as well.
void PrintJobStore::setName(const std::optional<std::string>& name, const std::optional<std::string>& notes,
                            std::int64_t jobID) {
  database_->run("UPDATE jobs SET job_name = ?, notes = ? WHERE id = ?", {textOrNull(name), textOrNull(notes), jobID});
}

void PrintJobStore::setFavorite(bool favorite, std::int64_t jobID) {
  database_->run("UPDATE jobs SET is_favorite = ? WHERE id = ?", {favorite ? 1 : 0, jobID});
}

void PrintJobStore::setColorLabel(std::int64_t label, std::int64_t jobID) {
  database_->run("UPDATE jobs SET color_label = ? WHERE id = ?", {label, jobID});
}

std::vector<PrintJobImage> PrintJobStore::images(std::int64_t jobID) {
  // Ordering by id gives the images in the order they were inserted.
  return imageRows("SELECT * FROM job_images WHERE job_id = ? ORDER BY id", {jobID});
}

// The inner join gives no row for a job without a client, so that case and an unknown job both
// return nullopt.
std::optional<ClientRecord> PrintJobStore::client(std::int64_t jobID) {
  const auto rows = database_->query(
      "SELECT clients.* FROM clients\n"
      "JOIN jobs ON jobs.client_id = clients.id\n"
      "WHERE jobs.id = ?",
      {jobID});
  if (rows.empty()) return std::nullopt;
  return ClientRecord(rows.front());
}

void PrintJobStore::saveClient(const ClientRecord& card, std::int64_t jobID) {
  database_->transaction([&] { saveClientHere(card, jobID); });
}

// Updates the client the job already has, or else creates one and links it. The client row may be
// shared, so an update shows on every job that points to it.
void PrintJobStore::saveClientHere(const ClientRecord& card, std::int64_t jobID) {
  {
    const auto rows = database_->query("SELECT client_id FROM jobs WHERE id = ?", {jobID});
    const auto displayName = card.displayName();
    // Falls back to "Client" so that a card without a usable name is not stored under an empty
    // one.
    const SQLValue name = displayName.empty() ? std::string("Client") : displayName;
    // The order serves both statements below; the update appends the client's id as an eighth
    // value for its WHERE.
    std::vector<SQLValue> values = {name,
                                    textOrNull(card.firstName),
                                    textOrNull(card.lastName),
                                    textOrNull(card.business),
                                    textOrNull(card.email),
                                    textOrNull(card.phone),
                                    textOrNull(card.address)};
    if (!rows.empty()) {
      if (const auto clientID = rows.front().integer("client_id")) {
        values.emplace_back(*clientID);
        database_->run(
            "UPDATE clients\n"
            "SET name = ?, first_name = ?, last_name = ?, business = ?,\n"
            "    email = ?, phone = ?, address = ?\n"
            "WHERE id = ?",
            values);
        return;
      }
    }
    // Reached when the job has no client: a blank card then creates none. For an existing client
    // the blank values have already been written above, which clears its fields.
    if (card.isBlank()) return;
    database_->run(
        "INSERT INTO clients (name, first_name, last_name, business, email, phone, address)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        values);
    // The last row id is still that of the client just inserted, because it is read before this
    // update runs.
    database_->run("UPDATE jobs SET client_id = ? WHERE id = ?", {database_->lastInsertRowID(), jobID});
  }
}

// Selects the job columns alone, without the client columns and image count that jobQuery adds.
std::vector<PrintJobRecord> PrintJobStore::jobsWithoutSheetThumbnail() {
  return jobs("SELECT jobs.* FROM jobs WHERE sheet_thumbnail IS NULL", {});
}

void PrintJobStore::setSheetThumbnail(const std::vector<std::uint8_t>& bytes, std::int64_t jobID) {
  database_->run("UPDATE jobs SET sheet_thumbnail = ? WHERE id = ?", {bytes, jobID});
}

std::vector<PrintJobImage> PrintJobStore::imagesWithoutThumbnail() {
  return imageRows("SELECT * FROM job_images WHERE thumbnail IS NULL", {});
}

void PrintJobStore::setThumbnail(const std::vector<std::uint8_t>& bytes, std::int64_t imageID) {
  database_->run("UPDATE job_images SET thumbnail = ? WHERE id = ?", {bytes, imageID});
}

// Uses the order of claimNextQueued, so the job due to print first is also first to render. Jobs
// marked skipped are offered again. The client columns are filled with NULL under the names
// jobQuery uses, which spares the join.
std::vector<PrintJobRecord> PrintJobStore::jobsAwaitingRender() {
  return jobs(
      "SELECT jobs.*, NULL AS client_name, NULL AS client_email,\n"
      "       NULL AS client_first_name, NULL AS client_last_name,\n"
      "       (SELECT COUNT(*) FROM job_images WHERE job_images.job_id = jobs.id) AS image_count\n"
      "FROM jobs\n"
      "WHERE status = 'queued' AND (render_state IS NULL OR render_state = 'skipped')\n"
      "ORDER BY COALESCE(queue_order, id), id",
      {});
}

void PrintJobStore::setRenderState(const std::optional<std::string>& state,
                                   const std::optional<std::string>& streamPath,
                                   const std::optional<std::string>& key, const std::optional<std::string>& error,
                                   std::int64_t jobID) {
  // Here an empty string stays TEXT.
  database_->run(renderStateUpdate,
                 {optionalText(state), optionalText(streamPath), optionalText(key), optionalText(error), jobID});
}

// With its state back to NULL, a queued job appears in jobsAwaitingRender again. Just the columns
// are cleared; a file at the stream path is not touched.
void PrintJobStore::clearRenderState(std::int64_t jobID) {
  database_->run(renderStateUpdate, {SQLValue(), SQLValue(), SQLValue(), SQLValue(), jobID});
}

// Covers jobs of any status that have a render state or a stream path, including finished ones.
std::vector<PrintJobStore::RenderRow> PrintJobStore::renderRows() {
  const auto rows = database_->query(
      "SELECT id, status, render_state, render_stream_path FROM jobs\n"
      "WHERE render_state IS NOT NULL OR render_stream_path IS NOT NULL");
  std::vector<RenderRow> result;
  for (const auto& row : rows) {
    const auto id = row.integer("id");
    if (!id) continue;
    // State and path stay optional, so a row with a path but no state can be told apart.
    result.push_back({*id, row.text("status").value_or(""), row.text("render_state"), row.text("render_stream_path")});
  }
  return result;
}

}  // namespace app
