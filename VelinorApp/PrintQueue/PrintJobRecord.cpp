#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"

#include "platform/core/Dates.hpp"

#include <cmath>
#include <type_traits>
#include <utility>
#include <limits>

namespace app {

std::chrono::system_clock::time_point storedDate(double secondsSince1970) {
  // Nanosecond clocks end near the year 2262.
  constexpr double limit = 9.0e9;
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > limit) return {};
  return platform::dateFromSecondsSince1970(secondsSince1970);
}

namespace {

// Column readers over a row that is either copied from (const) or emptied.
template <class Row>
struct Columns {
  Row& row;
  std::optional<std::string> text(std::string_view column) {
    if constexpr (std::is_const_v<Row>) {
      return row.text(column);
    } else {
      const auto found = row.values.find(column);
      if (found == row.values.end() || !found->second.asText()) return std::nullopt;
      // The row is ours to empty: its value is not const, only its accessor.
      return std::move(*const_cast<std::string*>(found->second.asText()));
    }
  }
  std::optional<shared::SQLValue::Blob> blob(std::string_view column) {
    if constexpr (std::is_const_v<Row>) {
      return row.blob(column);
    } else {
      const auto found = row.values.find(column);
      if (found == row.values.end() || !found->second.asBlob()) return std::nullopt;
      return std::move(*const_cast<shared::SQLValue::Blob*>(found->second.asBlob()));
    }
  }
  std::optional<std::int64_t> integer(std::string_view column) { return row.integer(column); }
  std::optional<double> doubleValue(std::string_view column) { return row.doubleValue(column); }
};

template <class Row>
void decode(PrintJobRecord& job, Row& source) {
  Columns<Row> row{source};
  job.id = row.integer("id");
  if (const auto value = row.doubleValue("created_at")) job.createdAt = storedDate(*value);
  job.sourceApp = row.text("source_app").value_or("");
  job.jobName = row.text("job_name");
  job.clientName = row.text("client_name");
  job.notes = row.text("notes");
  job.status = row.text("status").value_or("done");
  job.queueOrder = row.integer("queue_order");
  job.failedReason = row.text("failed_reason");
  job.paperSize = row.text("paper_size");
  job.mediaName = row.text("media_name");
  job.quality = row.text("quality");
  job.qtrCurve = row.text("qtr_curve");
  job.outputMode = row.text("output_mode");
  job.profile = row.text("profile");
  job.intent = row.text("intent");
  job.vendorBlob = row.blob("vendor_blob");
  if (const auto value = row.doubleValue("blob_verified_at")) job.blobVerifiedAt = storedDate(*value);
  job.sheetThumbnail = row.blob("sheet_thumbnail");
  job.isFavorite = row.integer("is_favorite").value_or(0) != 0;
  job.colorLabel = row.integer("color_label").value_or(0);
  job.imageCount = row.integer("image_count").value_or(0);
  job.clientEmail = row.text("client_email");
  job.clientFirstName = row.text("client_first_name");
  job.clientLastName = row.text("client_last_name");
  job.renderState = row.text("render_state");
  job.renderStreamPath = row.text("render_stream_path");
  job.renderKey = row.text("render_key");
  job.renderError = row.text("render_error");
}

}  // namespace

PrintJobRecord::PrintJobRecord(const shared::SQLRow& row) { decode(*this, row); }

PrintJobRecord::PrintJobRecord(shared::SQLRow&& row) { decode(*this, row); }

}  // namespace app
