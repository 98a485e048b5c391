#pragma once
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "tests/app/Store/StoreTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace printqueuetest {

// A store file of the current schema in the test's home, and a job store on it.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { store_.configure("Velinor", file()); }
  std::filesystem::path file() const { return testsupport::temporaryHome() / "store.sqlite"; }
  std::shared_ptr<shared::SorvaneDatabase> database() { return store_.requireDatabase(); }
  app::PrintJobStore jobs() { return app::PrintJobStore(database(), clock_); }
  std::int64_t scalar(const std::string& sql) { return database()->scalarInteger(sql).value_or(-1); }
  // What a user inspecting the file with the sqlite3 shell sees: the file is
  // sound and its references hold.
  void expectSoundFile() {
    EXPECT_EQ(storetest::sqlite3(file(), "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(storetest::sqlite3(file(), "PRAGMA foreign_key_check;"), "");
  }

  static app::PrintJobRecord job(const std::string& name, const std::string& status = "done") {
    app::PrintJobRecord record;
    record.createdAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    record.sourceApp = "Velinor";
    record.jobName = name;
    record.status = status;
    return record;
  }
  static app::PrintJobImage image(const std::string& path) {
    app::PrintJobImage placed;
    placed.filePath = path;
    placed.w = 300;
    placed.h = 200;
    placed.x = 36;
    placed.y = 48;
    return placed;
  }

  app::SorvaneStore store_;
  platform::ManualClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000))};
};

}  // namespace printqueuetest
