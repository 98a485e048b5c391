// The archive half of PrintJobStore: export to and import from a
// PrintJobArchive.
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"

#include "platform/core/Dates.hpp"

#include <cmath>
#include <limits>

namespace app {

namespace {

std::chrono::system_clock::time_point toMilliseconds(std::chrono::system_clock::time_point date) {
  return std::chrono::floor<std::chrono::milliseconds>(date);
}

}  // namespace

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
    for (const auto& row : images(*record.id)) {
      PrintJobArchive::ArchivedImage image;
      image.filePath = row.filePath;
      image.contentHash = row.contentHash;
      image.x = row.x;
      image.y = row.y;
      image.w = row.w;
      image.h = row.h;
      image.marginTop = row.marginTop;
      image.marginRight = row.marginRight;
      image.marginBottom = row.marginBottom;
      image.marginLeft = row.marginLeft;
      image.scale = row.scale;
      image.markStyle = row.markStyle;
      image.placement = row.placement;
      image.thumbnail = row.thumbnail;
      job.images.push_back(std::move(image));
    }
    archive.jobs.push_back(std::move(job));
  }
  return archive;
}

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
    if (std::abs(*stored - archived) < 0.0005) return true;
    if (toMilliseconds(storedDate(*stored)) == toMilliseconds(job.createdAt)) return true;
  }
  return false;
}

PrintJobStore::ImportCounts PrintJobStore::importArchive(const PrintJobArchive& archive, ImportCounts* progress) {
  if (archive.formatVersion > PrintJobArchive::currentFormatVersion) {
    const auto version = archive.formatVersion > std::numeric_limits<std::int32_t>::max()
                             ? std::numeric_limits<std::int32_t>::max()
                             : static_cast<std::int32_t>(archive.formatVersion);
    throw shared::SorvaneDatabaseError::migrationFailed(version,
                                                        "this archive was written by a newer version of the app");
  }
  ImportCounts counts;
  ImportCounts& current = progress ? *progress : counts;
  current = {};
  for (const auto& job : archive.jobs) {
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
    record.isFavorite = job.isFavorite.value_or(false);
    record.colorLabel = job.colorLabel.value_or(0);
    std::vector<PrintJobImage> rows;
    for (const auto& image : job.images) {
      PrintJobImage row;
      row.filePath = image.filePath;
      row.contentHash = image.contentHash;
      row.x = image.x;
      row.y = image.y;
      row.w = image.w;
      row.h = image.h;
      row.marginTop = image.marginTop;
      row.marginRight = image.marginRight;
      row.marginBottom = image.marginBottom;
      row.marginLeft = image.marginLeft;
      row.scale = image.scale;
      row.markStyle = image.markStyle;
      row.placement = image.placement;
      row.thumbnail = image.thumbnail;
      rows.push_back(std::move(row));
    }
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
      const auto jobID = insertRows(record, rows);
      if (!card.isBlank()) {
        card.name = card.displayName();
        saveClientHere(card, jobID);
      }
    });
    ++current.imported;
  }
  return current;
}

}  // namespace app
