#pragma once
#include "shared/database/SorvaneDatabase.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The application's one persistent store: Sorvane-DN.sqlite in the family's
// folder, opened once at launch, migrated to schema version 11 and kept open
// until the process ends. Media presets and the print-job store run their
// statements on its database. The fields are guarded, so the print queue's
// worker may read the database while the main thread configures.
class SorvaneStore {
 public:
  // One schema step: its statements, then "PRAGMA user_version = version",
  // in one immediate transaction.
  struct Migration {
    std::int32_t version;
    std::vector<std::string> statements;
  };

  // The process-wide instance.
  static SorvaneStore& shared();
  // A store of its own (tests); the application uses shared().
  SorvaneStore() = default;
  SorvaneStore(const SorvaneStore&) = delete;
  SorvaneStore& operator=(const SorvaneStore&) = delete;

  // <Application Support>/Sorvane, created with its parents on every call;
  // throws platform::FileError when it cannot be made.
  static std::filesystem::path storeFolder();
  // The family's default file, "Sorvane.sqlite" in the store folder.
  static std::filesystem::path defaultStoreURL();
  // This application's file, "Sorvane-DN.sqlite" in the store folder.
  static std::filesystem::path dnStoreURL();

  // The eleven steps, versions 1 to 11 in order.
  static const std::vector<Migration>& migrations();
  // Brings the file to the newest version; a file newer than that is left
  // alone (and logged). Throws SorvaneDatabaseError migrationFailed.
  static void migrate(shared::SorvaneDatabase& database);
  // Whether the last run of migrate() met a file newer than this build.
  static bool isNewerSchema();

  // Sets the source application, then opens and migrates the file (the
  // default store file when none is given) unless a database is already
  // open. Throws the folder's FileError or the database's error; the store
  // then stays without a database and a later call tries again.
  void configure(const std::string& sourceApp, const std::optional<std::filesystem::path>& url = std::nullopt);

  // The open database; throws executeFailed "SorvaneStore.configure was not
  // called (or failed)" when there is none.
  std::shared_ptr<shared::SorvaneDatabase> requireDatabase() const;
  // The open database, or null: users treat null as "store unavailable".
  std::shared_ptr<shared::SorvaneDatabase> database() const;
  // Written into the rows other parts create; "Unknown" until configured.
  std::string sourceApp() const;
  // Whether the open file could not be written by this user when it was
  // opened: it reads, but every change fails.
  bool isReadOnly() const;

 private:
  mutable std::mutex mutex_;
  std::string sourceApp_ = "Unknown";
  std::shared_ptr<shared::SorvaneDatabase> database_;
  bool isReadOnly_ = false;
  static std::atomic<bool> isNewerSchema_;
};

}  // namespace app
