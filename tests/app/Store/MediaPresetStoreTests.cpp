/*
 * Checks that presets survive a round trip through an SQLite file in a temporary home. The fixture
 * opens the database, and presets() puts a new store object over the same connection for each
 * call, so what is read comes from the table and not from an earlier object. The tests cover
 * matching by name, list order, absent values, two connections writing at once, and columns
 * holding an unexpected type.
 */
#include "VelinorApp/Store/MediaPresetStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"

#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using app::MediaPreset;
using app::MediaPresetStore;

class MediaPresetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_.configure("Velinor", testsupport::temporaryHome() / "store.sqlite"); }
  MediaPresetStore presets() { return MediaPresetStore(store_.requireDatabase()); }
  // The result can be dereferenced directly, as count(*) gives one row even for an empty table.
  std::int64_t rowCount() { return *store_.requireDatabase()->scalarInteger("SELECT count(*) FROM presets"); }

  app::SorvaneStore store_;
};

// The blob holds a zero byte and 0xFF, so handling it as text would cut it short or alter it.
MediaPreset full(const std::string& name, const std::string& paper) {
  MediaPreset preset(name);
  preset.paperSize = paper;
  preset.mediaName = "Matte";
  preset.quality = "1440";
  preset.profile = "Printer Managed";
  preset.intent = "Perceptual";
  preset.vendorBlob = std::vector<std::uint8_t>{'{', '}', 0, 0xFF};
  return preset;
}

TEST_F(MediaPresetStoreTest, SaveInsertsThenUpdatesByName) {
  const auto first = presets().save(full("Cotton", "A4"));
  ASSERT_TRUE(first.id.has_value());
  EXPECT_GT(*first.id, 0);

  auto changed = full("Cotton", "Letter");
  // Cleared so that the update must overwrite the stored "1440" with nothing; merging the two
  // presets would keep it.
  changed.quality.reset();
  changed.vendorBlob = std::vector<std::uint8_t>{};
  const auto second = presets().save(changed);
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(rowCount(), 1);
  const auto read = presets().preset("Cotton");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->paperSize, "Letter");
  EXPECT_EQ(read->quality, std::nullopt);
  // An empty ticket is a zero-length blob, not a missing one.
  EXPECT_EQ(read->vendorBlob, std::vector<std::uint8_t>{});

  // A stale id under a new name is a new row: presets match by name only.
  auto renamed = full("Baryta", "A3");
  renamed.id = first.id;
  const auto third = presets().save(renamed);
  EXPECT_NE(third.id, first.id);
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(MediaPresetStoreTest, NamesAreExactAndListInCaseFreeOrder) {
  // Byte order would put "Beta" first, since capitals sort before small letters, so the expected
  // list shows that case is ignored.
  for (const char* name : {"gamma", "Beta", "alpha"}) presets().save(MediaPreset(name));
  std::vector<std::string> names;
  for (const auto& preset : presets().allPresets()) names.push_back(preset.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "gamma"}));

  // Lookup does respect case, so "beta" is not found and saving it adds a fourth row beside
  // "Beta".
  EXPECT_EQ(presets().preset("beta"), std::nullopt);
  presets().save(MediaPreset("beta"));
  EXPECT_EQ(rowCount(), 4);
}

TEST_F(MediaPresetStoreTest, BarePresetReadsBackAbsentAndDeleteIsQuiet) {
  const auto saved = presets().save(MediaPreset("Plain"));
  const auto read = presets().preset("Plain");
  ASSERT_TRUE(read.has_value());
  MediaPreset expected("Plain");
  // The id is assigned on saving, so it is copied over and the remaining fields are compared as
  // left by the constructor.
  expected.id = saved.id;
  EXPECT_EQ(*read, expected);

  // Deleting an unknown name neither throws nor touches the other row.
  presets().deleteNamed("Nothing by this name");
  EXPECT_EQ(rowCount(), 1);
  presets().deleteNamed("Plain");
  EXPECT_EQ(rowCount(), 0);
}

TEST_F(MediaPresetStoreTest, TwoThreadsSavingOneNameLeaveOneRow) {
  // Two connections, as two windows or two processes would have.
  auto other = std::make_shared<shared::SorvaneDatabase>(testsupport::temporaryHome() / "store.sqlite");
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // t is captured by value because the loop changes it while the thread may still be starting.
    threads.emplace_back([&, t] {
      const MediaPresetStore store(t == 0 ? store_.requireDatabase() : other);
      for (int i = 0; i < 20; ++i) store.save(full("Shared", "A" + std::to_string(i)));
    });
  }
  // Both threads must finish before the count; their 40 saves under one name have to end up in a
  // single row.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(rowCount(), 1);
}

TEST_F(MediaPresetStoreTest, ColumnsOfAnotherTypeReadAsAbsent) {
  // SQLite lets a value keep a type other than its column's. Here blobs go into two text fields
  // and text into the blob field, and each has to read as absent instead of being converted.
  store_.requireDatabase()->execute(
      "INSERT INTO presets (name, paper_size, vendor_blob, profile) VALUES ('Odd', x'01', 'text', x'00')");
  const auto read = presets().preset("Odd");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->paperSize, std::nullopt);
  EXPECT_EQ(read->vendorBlob, std::nullopt);
  EXPECT_EQ(read->profile, std::nullopt);
}

}  // namespace
