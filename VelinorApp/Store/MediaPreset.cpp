/*
 * Copies a presets row into a preset by column name; a missing name becomes empty text, while
 * other absent columns stay unset.
 */
#include "VelinorApp/Store/MediaPreset.hpp"

namespace app {

MediaPreset::MediaPreset(const shared::SQLRow& row)
    : id(row.integer("id")),
      name(row.text("name").value_or("")),
      paperSize(row.text("paper_size")),
      mediaName(row.text("media_name")),
      quality(row.text("quality")),
      profile(row.text("profile")),
      intent(row.text("intent")),
      vendorBlob(row.blob("vendor_blob")) {}

}  // namespace app
