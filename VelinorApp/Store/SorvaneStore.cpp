#include "VelinorApp/Store/SorvaneStore.hpp"

#include <unistd.h>

#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/SystemLog.hpp"

namespace app {

std::atomic<bool> SorvaneStore::isNewerSchema_{false};

SorvaneStore& SorvaneStore::shared() {
  // Never destroyed: the store stays open until the process ends, and its
  // database queue must not be torn down after the worker pools at exit.
  static SorvaneStore* store = new SorvaneStore;
  return *store;
}

std::filesystem::path SorvaneStore::storeFolder() {
  const auto folder = platform::applicationSupportDirectory() / "Sorvane";
  platform::createDirectories(folder);
  return folder;
}

std::filesystem::path SorvaneStore::defaultStoreURL() { return storeFolder() / "Sorvane.sqlite"; }

std::filesystem::path SorvaneStore::dnStoreURL() { return storeFolder() / "Sorvane-DN.sqlite"; }

bool SorvaneStore::isNewerSchema() { return isNewerSchema_.load(); }

void SorvaneStore::migrate(shared::SorvaneDatabase& database) {
  const std::int64_t current = database.scalarInteger("PRAGMA user_version").value_or(0);
  const auto& steps = migrations();
  const std::int32_t newest = steps.back().version;
  if (current > newest) {
    isNewerSchema_ = true;
    platform::SystemLog("com.Ferrowind.VelinorMaster", "app")
        .notice("[SorvaneStore] store schema v" + std::to_string(current) + " is newer than this app's v" +
                std::to_string(newest) +
                " \u2014 running no migrations and using the tables this build knows. Update this app to use "
                "whatever the newer one added.");
    return;
  }
  isNewerSchema_ = false;
  for (const auto& step : steps) {
    if (step.version <= current) continue;
    try {
      database.transaction([&] {
        // Another launch may have run this step while this one waited for the lock.
        if (database.scalarInteger("PRAGMA user_version").value_or(0) >= step.version) return;
        for (const auto& statement : step.statements) database.execute(statement);
        database.execute("PRAGMA user_version = " + std::to_string(step.version));
      });
    } catch (const std::exception& error) {
      throw shared::SorvaneDatabaseError::migrationFailed(step.version, error.what());
    }
  }
  // The history lists favourites first, then newest: without an index in that
  // order SQLite sorts whole rows, print tickets included, on every search.
  // Outside the versioned steps, so the schema version stays the one other
  // builds know; a store without it still works, only slower.
  try {
    database.execute("CREATE INDEX IF NOT EXISTS jobs_by_favorite_created ON jobs(is_favorite, created_at)");
  } catch (const std::exception& error) {
    platform::SystemLog("com.Ferrowind.VelinorMaster", "app")
        .notice(std::string("[SorvaneStore] history index not created: ") + error.what());
  }
}

void SorvaneStore::configure(const std::string& sourceApp, const std::optional<std::filesystem::path>& url) {
  std::lock_guard lock(mutex_);
  sourceApp_ = sourceApp;
  if (database_) return;
  const std::filesystem::path file = url ? *url : defaultStoreURL();
  auto database = std::make_shared<shared::SorvaneDatabase>(file);
  // A failed step leaves the store without a database; the new connection
  // closes when `database` goes out of scope.
  migrate(*database);
  isReadOnly_ = ::access(file.c_str(), W_OK) != 0;
  database_ = std::move(database);
}

bool SorvaneStore::isReadOnly() const {
  std::lock_guard lock(mutex_);
  return isReadOnly_;
}

std::shared_ptr<shared::SorvaneDatabase> SorvaneStore::requireDatabase() const {
  auto database = this->database();
  if (!database)
    throw shared::SorvaneDatabaseError::executeFailed("-", "SorvaneStore.configure was not called (or failed)");
  return database;
}

std::shared_ptr<shared::SorvaneDatabase> SorvaneStore::database() const {
  std::lock_guard lock(mutex_);
  return database_;
}

std::string SorvaneStore::sourceApp() const {
  std::lock_guard lock(mutex_);
  return sourceApp_;
}

}  // namespace app
