#pragma once
#include "VelinorApp/Store/MediaPreset.hpp"
#include "shared/database/SorvaneDatabase.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Lists, reads, saves and deletes media presets by name on the shared
// store's database. Holds nothing else, so any thread may use one; every
// operation throws the database's SorvaneDatabaseError and changes nothing then.
class MediaPresetStore {
 public:
  explicit MediaPresetStore(std::shared_ptr<shared::SorvaneDatabase> database);

  // Ordered by name without regard to ASCII case (SQLite's NOCASE).
  std::vector<MediaPreset> allPresets() const;
  // Matched exactly, case-sensitively; none when there is no such preset.
  std::optional<MediaPreset> preset(const std::string& name) const;
  // Updates the row of the same name, or inserts one, in one immediate
  // transaction (so two saves of one name leave one row). The preset's own
  // id plays no part; the result carries the row's id.
  MediaPreset save(const MediaPreset& preset) const;
  // Deleting a name no preset has is no error.
  void deleteNamed(const std::string& name) const;

  const std::shared_ptr<shared::SorvaneDatabase>& database() const { return database_; }

 private:
  std::shared_ptr<shared::SorvaneDatabase> database_;
};

}  // namespace app
