#include "platform/core/UserDefaults.hpp"

#include <gtest/gtest.h>

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

TEST(UserDefaults, TypedValuesAbsentIsNotFalseAndWrongTypeIsAbsent) {
  platform::UserDefaults defaults;
  EXPECT_EQ(defaults.boolValue("SorvanePrerenderEnabled"), std::nullopt);
  EXPECT_FALSE(defaults.boolForKey("SorvanePrerenderEnabled"));
  defaults.setBool("SorvanePrerenderEnabled", false);
  EXPECT_EQ(defaults.boolValue("SorvanePrerenderEnabled"), false);
  defaults.setInteger("count", 3);
  defaults.setDouble("ratio", 0.5);
  defaults.setString("name", "x");
  defaults.setData("blob", {0, 1, 255});
  EXPECT_EQ(defaults.integerValue("count"), 3);
  EXPECT_EQ(defaults.doubleValue("count"), 3.0);  // integers widen
  EXPECT_EQ(defaults.integerValue("ratio"), std::nullopt);
  EXPECT_EQ(defaults.boolValue("count"), std::nullopt);
  EXPECT_EQ(defaults.stringValue("count"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("name"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("blob"), (platform::UserDefaults::Data{0, 1, 255}));
  EXPECT_TRUE(defaults.boolForKey("count"));
  EXPECT_EQ(defaults.integerForKey("ratio"), 0);
  defaults.registerDefaults({{"NewImagePlacementMode", 2}});
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 2);
  defaults.setInteger("NewImagePlacementMode", 1);
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 1);
  defaults.remove("NewImagePlacementMode");
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 2);
}

TEST(UserDefaults, StandardInstancePersistsAsOneJsonFile) {
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.file(), testsupport::temporaryHome() / ".config/Velinor/defaults.json");
  EXPECT_TRUE(defaults.set("QuadToneRIPPrinterSetup.lastCurveFolder", "/home/u/curves"));
  defaults.set("list", nlohmann::json::array({1, "two", nlohmann::json::binary({7})}));
  defaults.setDouble("whole", 1.0);
  platform::UserDefaults reread(*defaults.file());
  EXPECT_EQ(reread.stringValue("QuadToneRIPPrinterSetup.lastCurveFolder"), "/home/u/curves");
  EXPECT_EQ(reread.arrayValue("list")->at(2).get_binary(), (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(reread.doubleValue("whole"), 1.0);
  EXPECT_EQ(reread.integerValue("whole"), std::nullopt);  // stays a double on disk
}

TEST(UserDefaults, UnreadableFileIsKeptAsideAndNeverOverwritten) {
  const auto file = testsupport::temporaryHome() / "broken.json";
  platform::writeFileAtomically(file, std::string_view("{not json"));
  platform::UserDefaults defaults(file);
  EXPECT_EQ(defaults.object("x"), std::nullopt);
  defaults.setBool("x", true);
  auto aside = file;
  aside += ".unreadable";
  EXPECT_EQ(platform::readFileText(aside), "{not json");
  EXPECT_EQ(platform::UserDefaults(file).boolValue("x"), true);
}

TEST(UserDefaults, FailedWriteKeepsTheValueInMemoryAndSaysSo) {
  // The settings folder's place is taken by a file.
  platform::writeFileAtomically(testsupport::temporaryHome() / "blocked", std::string_view(""));
  platform::UserDefaults defaults(testsupport::temporaryHome() / "blocked" / "defaults.json");
  EXPECT_FALSE(defaults.setInteger("a", 1));
  EXPECT_EQ(defaults.integerValue("a"), 1);
}
