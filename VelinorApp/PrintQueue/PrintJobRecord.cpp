/*
 * Decodes job rows into records from two sources: rows keyed by column name, and plain value lists
 * read by position. Each source supplies a find function from Field to value; Reader checks the
 * value's kind and copies or moves it, and decodeFields applies the defaults. Since both sources
 * share decodeFields, a new column needs a Field, a name at the same place in columnNames, a line
 * in decodeFields and a higher fieldCount in the header.
 */
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"

#include "platform/core/Dates.hpp"

#include <cmath>
#include <string_view>
#include <utility>

namespace app {

std::chrono::system_clock::time_point storedDate(double secondsSince1970) {
  // Nanosecond clocks end near the year 2262.
  constexpr double limit = 9.0e9;
  // NaN needs the finite test, as it would pass the comparison with the limit. The limit itself
  // lies about 285 years from 1970, around 2255.
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > limit) return {};
  return platform::dateFromSecondsSince1970(secondsSince1970);
}

namespace {

using shared::SQLValue;

// The values index columnNames and the decoder's positions_, so the order here must match the
// order of the names.
enum Field : std::size_t {
  id, createdAt, sourceApp, jobName, clientName, notes, status, queueOrder, failedReason, paperSize, mediaName,
  quality, qtrCurve, outputMode, profile, intent, vendorBlob, blobVerifiedAt, sheetThumbnail, isFavorite,
  colorLabel, imageCount, clientEmail, clientFirstName, clientLastName, renderState, renderStreamPath, renderKey,
  renderError, fieldCount
};
// Ties the enum to the array size in the header. It checks the count only: two swapped names, or
// one left out at the end of columnNames, would still compile.
static_assert(fieldCount == PrintJobRecordDecoder::fieldCount);

constexpr std::array<std::string_view, fieldCount> columnNames{
    "id", "created_at", "source_app", "job_name", "client_name", "notes", "status", "queue_order", "failed_reason",
    "paper_size", "media_name", "quality", "qtr_curve", "output_mode", "profile", "intent", "vendor_blob",
    "blob_verified_at", "sheet_thumbnail", "is_favorite", "color_label", "image_count", "client_email",
    "client_first_name", "client_last_name", "render_state", "render_stream_path", "render_key", "render_error"};

// Field readers over values that are either copied from or emptied; a value
// of another kind, or none, reads as absent.
template <class Find, bool Take>
struct Reader {
  Find find;  // Field -> SQLValue*, nullptr when the query lacks the column

  // With Take the text is moved out, so a field can be read only once per row.
  std::optional<std::string> text(Field field) const {
    SQLValue* value = find(field);
    if (!value || !value->asText()) return std::nullopt;
    // Ours to empty: the value is not const, only its accessor.
    if constexpr (Take) return std::move(*const_cast<std::string*>(value->asText()));
    return *value->asText();
  }
  std::optional<SQLValue::Blob> blob(Field field) const {
    SQLValue* value = find(field);
    if (!value || !value->asBlob()) return std::nullopt;
    if constexpr (Take) return std::move(*const_cast<SQLValue::Blob*>(value->asBlob()));
    return *value->asBlob();
  }
  std::optional<std::int64_t> integer(Field field) const {
    const SQLValue* value = find(field);
    if (!value || !value->asInteger()) return std::nullopt;
    return *value->asInteger();
  }
  // A real, or an integer widened.
  std::optional<double> doubleValue(Field field) const {
    const SQLValue* value = find(field);
    if (!value) return std::nullopt;
    if (value->asReal()) return *value->asReal();
    if (value->asInteger()) return static_cast<double>(*value->asInteger());
    return std::nullopt;
  }
};

// Absent values become the record's defaults: an empty source app, status "done", zero counts. A
// missing creation date keeps the 1970 default, while a missing verification date stays absent.
template <class Row>
void decodeFields(PrintJobRecord& job, const Row& row) {
  job.id = row.integer(id);
  if (const auto value = row.doubleValue(createdAt)) job.createdAt = storedDate(*value);
  job.sourceApp = row.text(sourceApp).value_or("");
  job.jobName = row.text(jobName);
  job.clientName = row.text(clientName);
  job.notes = row.text(notes);
  job.status = row.text(status).value_or("done");
  job.queueOrder = row.integer(queueOrder);
  job.failedReason = row.text(failedReason);
  job.paperSize = row.text(paperSize);
  job.mediaName = row.text(mediaName);
  job.quality = row.text(quality);
  job.qtrCurve = row.text(qtrCurve);
  job.outputMode = row.text(outputMode);
  job.profile = row.text(profile);
  job.intent = row.text(intent);
  job.vendorBlob = row.blob(vendorBlob);
  if (const auto value = row.doubleValue(blobVerifiedAt)) job.blobVerifiedAt = storedDate(*value);
  job.sheetThumbnail = row.blob(sheetThumbnail);
  // Any integer other than 0 counts as true.
  job.isFavorite = row.integer(isFavorite).value_or(0) != 0;
  job.colorLabel = row.integer(colorLabel).value_or(0);
  job.imageCount = row.integer(imageCount).value_or(0);
  job.clientEmail = row.text(clientEmail);
  job.clientFirstName = row.text(clientFirstName);
  job.clientLastName = row.text(clientLastName);
  job.renderState = row.text(renderState);
  job.renderStreamPath = row.text(renderStreamPath);
  job.renderKey = row.text(renderKey);
  job.renderError = row.text(renderError);
}

// Serves both row constructors. The const_cast is written through only when Take is true, and that
// comes from the rvalue constructor, whose row is not const.
template <bool Take>
void decodeRow(PrintJobRecord& job, const shared::SQLRow& row) {
  const auto find = [&row](Field field) -> SQLValue* {
    const auto found = row.values.find(columnNames[field]);
    return found == row.values.end() ? nullptr : const_cast<SQLValue*>(&found->second);
  };
  decodeFields(job, Reader<decltype(find), Take>{find});
}

}  // namespace

PrintJobRecord::PrintJobRecord(const shared::SQLRow& row) { decodeRow<false>(*this, row); }

PrintJobRecord::PrintJobRecord(shared::SQLRow&& row) { decodeRow<true>(*this, row); }

PrintJobRecordDecoder::PrintJobRecordDecoder(const std::vector<std::string>& columns) {
  positions_.fill(-1);
  // The scan goes on after a match, so the last column of a name wins: for id, status, id the
  // position is 2. Columns with unknown names are ignored.
  for (std::size_t field = 0; field < fieldCount; ++field)
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == columnNames[field]) positions_[field] = static_cast<int>(i);
}

// Leaves positions_ untouched, so one decoder serves all rows of its query. The texts and blobs in
// values are moved from afterwards and must be refilled before the next call.
PrintJobRecord PrintJobRecordDecoder::decode(std::vector<shared::SQLValue>& values) const {
  const auto find = [&](Field field) -> SQLValue* {
    const int at = positions_[field];
    // A row shorter than the column list reads its missing fields as absent.
    return at < 0 || static_cast<std::size_t>(at) >= values.size() ? nullptr : &values[static_cast<std::size_t>(at)];
  };
  PrintJobRecord job;
  decodeFields(job, Reader<decltype(find), true>{find});
  return job;
}

}  // namespace app
