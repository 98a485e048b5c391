/*
 * Fills a placed-image record from a database row by column name; path, frame, margins and mark
 * style fall back to defaults, while the other fields stay absent.
 */
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"

namespace app {

PrintJobImage::PrintJobImage(const shared::SQLRow& row) {
  id = row.integer("id");
  jobID = row.integer("job_id");
  filePath = row.text("file_path").value_or("");
  contentHash = row.text("content_hash");
  // Zero width or height makes inferredQuarterTurns in job capture answer 0.
  x = row.doubleValue("x").value_or(0);
  y = row.doubleValue("y").value_or(0);
  w = row.doubleValue("w").value_or(0);
  h = row.doubleValue("h").value_or(0);
  marginTop = row.doubleValue("margin_top").value_or(0);
  marginRight = row.doubleValue("margin_right").value_or(0);
  marginBottom = row.doubleValue("margin_bottom").value_or(0);
  marginLeft = row.doubleValue("margin_left").value_or(0);
  scale = row.doubleValue("scale");
  markStyle = row.text("mark_style").value_or("none");
  placement = row.blob("placement");
  thumbnail = row.blob("thumbnail");
}

}  // namespace app
