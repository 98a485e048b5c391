/*
 * Checks how colour label names are kept in user defaults, as a map from the label number written
 * as text to a custom name. Each test makes its own defaults object and passes it to the calls
 * that read or write names, so a later step sees what an earlier one stored.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"

#include <gtest/gtest.h>

namespace {

using app::ColorLabelStore;

TEST(ColorLabelStoreTest, NamesAndColours) {
  platform::UserDefaults defaults;
  // Numbers just outside 1 to 7 are called None, while defaultName gives an empty string for 0 and
  // color gives no value.
  EXPECT_EQ(ColorLabelStore::name(0, defaults), "None");
  EXPECT_EQ(ColorLabelStore::name(8, defaults), "None");
  EXPECT_EQ(ColorLabelStore::name(3, defaults), "Yellow");
  EXPECT_EQ(ColorLabelStore::defaultName(0), "");
  EXPECT_EQ(ColorLabelStore::defaultName(7), "Gray");
  EXPECT_EQ(ColorLabelStore::color(1), (ColorLabelStore::Color{0.88, 0.31, 0.23}));
  EXPECT_EQ(ColorLabelStore::color(0), std::nullopt);
  EXPECT_EQ(ColorLabelStore::color(8), std::nullopt);
}

TEST(ColorLabelStoreTest, SetNameTrimsAndRemoves) {
  platform::UserDefaults defaults;
  ColorLabelStore::setName("  Portfolio \n", 3, defaults);
  EXPECT_EQ(ColorLabelStore::customNames(defaults), (std::map<std::string, std::string>{{"3", "Portfolio"}}));
  EXPECT_EQ(ColorLabelStore::name(3, defaults), "Portfolio");
  // Three spaces trim to nothing, which drops key 3 instead of storing an empty name.
  ColorLabelStore::setName("   ", 3, defaults);
  EXPECT_TRUE(ColorLabelStore::customNames(defaults).empty());
  // An emptied map stays stored.
  EXPECT_TRUE(defaults.dictionaryValue(ColorLabelStore::defaultsKey).has_value());
  ColorLabelStore::setName("Ignored", 9, defaults);
  EXPECT_TRUE(ColorLabelStore::customNames(defaults).empty());
}

TEST(ColorLabelStoreTest, MergeNeverOverwrites) {
  platform::UserDefaults defaults;
  ColorLabelStore::setName("Mine", 2, defaults);
  // Key 2 is taken, so Mine stays, and key 3 is skipped for its empty name. Unlike setName,
  // merging keeps the spaces around Client and accepts a key that is no label number.
  ColorLabelStore::mergeCustomNames({{"2", "Theirs"}, {"3", ""}, {"5", " Client "}, {"x", "any key"}}, defaults);
  EXPECT_EQ(ColorLabelStore::customNames(defaults),
            (std::map<std::string, std::string>{{"2", "Mine"}, {"5", " Client "}, {"x", "any key"}}));
}

TEST(ColorLabelStoreTest, WrongShapeReadsAsEmptyUntilReplaced) {
  platform::UserDefaults defaults;
  // One value that is not a string spoils the whole map: Proofs is not read either, and label 1
  // falls back to Red. The next setName starts from an empty map, so Proofs is then gone.
  defaults.set(ColorLabelStore::defaultsKey, nlohmann::json{{"1", "Proofs"}, {"2", 7}});
  EXPECT_EQ(ColorLabelStore::name(1, defaults), "Red");
  EXPECT_TRUE(ColorLabelStore::customNames(defaults).empty());
  ColorLabelStore::setName("Finals", 4, defaults);
  EXPECT_EQ(ColorLabelStore::customNames(defaults), (std::map<std::string, std::string>{{"4", "Finals"}}));
  defaults.setString(ColorLabelStore::defaultsKey, "not a map");
  EXPECT_TRUE(ColorLabelStore::customNames(defaults).empty());
}

}  // namespace
