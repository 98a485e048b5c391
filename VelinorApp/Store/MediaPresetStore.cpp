/*
 * Maps presets to rows of the presets table, with the name as the key for reading, saving and
 * deleting. Reads turn whole rows into MediaPreset values, and save looks up the name to choose
 * between an update and an insert.
 */
#include "VelinorApp/Store/MediaPresetStore.hpp"

namespace app {
namespace {

shared::SQLValue blobValue(const std::optional<std::vector<std::uint8_t>>& blob) {
  // An absent blob is passed as a default-built value, not as an empty byte array.
  if (!blob) return {};
  return shared::SQLValue(*blob);
}

}  // namespace

MediaPresetStore::MediaPresetStore(std::shared_ptr<shared::SorvaneDatabase> database)
    : database_(std::move(database)) {}

std::vector<MediaPreset> MediaPresetStore::allPresets() const {
  std::vector<MediaPreset> presets;
  for (const auto& row : database_->query("SELECT * FROM presets ORDER BY name COLLATE NOCASE"))
    presets.emplace_back(row);
  return presets;
}

std::optional<MediaPreset> MediaPresetStore::preset(const std::string& name) const {
  const auto rows = database_->query("SELECT * FROM presets WHERE name = ?", {name});
  if (rows.empty()) return std::nullopt;
  return MediaPreset(rows.front());
}

MediaPreset MediaPresetStore::save(const MediaPreset& preset) const {
  auto& database = *database_;
  return database.transaction([&] {
    MediaPreset saved = preset;
    const auto rows = database.query("SELECT id FROM presets WHERE name = ?", {preset.name});
    const auto existing = rows.empty() ? std::nullopt : rows.front().integer("id");
    if (existing) {
      // The name is left out since it already matches. The six other columns are all overwritten,
      // so a field unset in the preset does not keep its stored value.
      database.run(
          "UPDATE presets\n"
          "SET paper_size = ?, media_name = ?, quality = ?, profile = ?, intent = ?, vendor_blob = ?\n"
          "WHERE id = ?",
          {preset.paperSize, preset.mediaName, preset.quality, preset.profile, preset.intent,
           blobValue(preset.vendorBlob), *existing});
      // A preset carrying id 9 whose name belongs to row 4 updates row 4 and comes back with id 4.
      saved.id = *existing;
    } else {
      database.run(
          "INSERT INTO presets (name, paper_size, media_name, quality, profile, intent, vendor_blob)\n"
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {preset.name, preset.paperSize, preset.mediaName, preset.quality, preset.profile, preset.intent,
           blobValue(preset.vendorBlob)});
      // Read inside the transaction, before a later insert on this database can change it.
      saved.id = database.lastInsertRowID();
    }
    return saved;
  });
}

void MediaPresetStore::deleteNamed(const std::string& name) const {
  database_->run("DELETE FROM presets WHERE name = ?", {name});
}

}  // namespace app
