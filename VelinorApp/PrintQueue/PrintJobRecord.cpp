#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"

#include "platform/core/Dates.hpp"

#include <cmath>
#include <limits>

namespace app {

std::chrono::system_clock::time_point storedDate(double secondsSince1970) {
  // Nanosecond clocks end near the year 2262.
  constexpr double limit = 9.0e9;
  if (!std::isfinite(secondsSince1970) || std::fabs(secondsSince1970) > limit) return {};
  return platform::dateFromSecondsSince1970(secondsSince1970);
}

PrintJobRecord::PrintJobRecord(const shared::SQLRow& row) {
  id = row.integer("id");
  if (const auto value = row.doubleValue("created_at")) createdAt = storedDate(*value);
  sourceApp = row.text("source_app").value_or("");
  jobName = row.text("job_name");
  clientName = row.text("client_name");
  notes = row.text("notes");
  status = row.text("status").value_or("done");
  queueOrder = row.integer("queue_order");
  failedReason = row.text("failed_reason");
  paperSize = row.text("paper_size");
  mediaName = row.text("media_name");
  quality = row.text("quality");
  qtrCurve = row.text("qtr_curve");
  outputMode = row.text("output_mode");
  profile = row.text("profile");
  intent = row.text("intent");
  vendorBlob = row.blob("vendor_blob");
  if (const auto value = row.doubleValue("blob_verified_at")) blobVerifiedAt = storedDate(*value);
  sheetThumbnail = row.blob("sheet_thumbnail");
  isFavorite = row.integer("is_favorite").value_or(0) != 0;
  colorLabel = row.integer("color_label").value_or(0);
  imageCount = row.integer("image_count").value_or(0);
  clientEmail = row.text("client_email");
  clientFirstName = row.text("client_first_name");
  clientLastName = row.text("client_last_name");
  renderState = row.text("render_state");
  renderStreamPath = row.text("render_stream_path");
  renderKey = row.text("render_key");
  renderError = row.text("render_error");
}

}  // namespace app
