/*
 * Checks how a print condition gets its short printed code and how the condition is built,
 * described and stored. The builder turns optional settings into an ordered list of fields, the
 * fields become key=value strings, and their hash is shortened to a code of eight symbols. That
 * code then appears in the footer and is compared with what someone types back. The name, labels
 * and sources stay outside the hash, so the tests change them to show that the code holds still.
 */
#include "main/ledger/ConditionCode.hpp"
#include "main/ledger/PrintCondition.hpp"
#include "main/ledger/PrintConditionBuilder.hpp"
#include "platform/core/Error.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

using Source = PrintCondition::FieldSource;

TEST(ConditionCode, EncodesTheFirstFortyBitsInCrockfordBase32) {
  EXPECT_EQ(ConditionCode::encode(""), "");
  // Each symbol takes five bits and leftover bits are dropped: ff is 11111 111, so one symbol, Z,
  // comes out and three bits are lost.
  EXPECT_EQ(ConditionCode::encode("ff"), "Z");
  EXPECT_EQ(ConditionCode::encode("00"), "0");
  // Reading stops at the first characters that aren't hex. The bytes e3 b0 split into 11100, 01110
  // and 11000, or 28, 14 and 24, which are W, E and R.
  EXPECT_EQ(ConditionCode::encode("e3b0zz"), "WER");  // two bytes give three symbols
  const std::string digest = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
  // Five bytes, e3b0c44298, make the 40 bits behind the eight symbols; the rest of the digest has
  // no influence.
  EXPECT_EQ(ConditionCode::encode(digest), "WERC8GMR");
  std::string lower = digest;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ConditionCode::encode(lower), "WERC8GMR");
}

TEST(ConditionCode, MakesTheWorkedExamples) {
  // An empty list hashes as zero bytes, so its code is the one made from the digest used above.
  EXPECT_EQ(ConditionCode::make({}), "WERC8GMR");
  EXPECT_EQ(ConditionCode::make({"processVersion=11.0"}), "1GPXKFPG");
}

TEST(ConditionCode, NormalizesTypedMisreadings) {
  const struct {
    const char* typed;
    const char* canonical;
  } cases[] = {
      {"o0-iI l_L", "001111"}, {"abcu", "ABC"}, {"", ""},
      {"1gpx-kfpg", "1GPXKFPG"}, {"1GPX KFPG", "1GPXKFPG"}, {"IGPXKFPG", "1GPXKFPG"},
      {"1GPX\xC3\xA9KFPG", "1GPXKFPG"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConditionCode::normalize(c.typed), c.canonical) << c.typed;
}

TEST(ConditionCode, MatchesOnlyTheSameCanonicalCode) {
  EXPECT_TRUE(ConditionCode::matches("1gpxkfpg", "1GPXKFPG"));
  EXPECT_FALSE(ConditionCode::matches("1GPXKFP", "1GPXKFPG"));
  // Two empty codes do not match, so a blank entry can't pass for a condition.
  EXPECT_FALSE(ConditionCode::matches("", ""));
}

PrintCondition condition(std::string name, std::vector<PrintCondition::Field> fields) {
  return PrintCondition{std::move(name), std::move(fields)};
}

TEST(PrintCondition, AnEmptyConditionStillHasACodeSummaryAndFooter) {
  const auto empty = condition("Bare", {});
  EXPECT_TRUE(empty.canonicalFields().empty());
  EXPECT_EQ(empty.code(), "WERC8GMR");
  EXPECT_EQ(empty.verifiability().summary(), "This condition records nothing yet.");
  EXPECT_EQ(empty.footer(2, "2024-05-01"), "condition WERC8GMR  -  curve v2  -  2024-05-01  -  Bare");
}

TEST(PrintCondition, IdentityComesFromOrderedKeysAndValuesAlone) {
  const PrintCondition::Field a{"printer", "Printer", "P1", Source::userDeclared};
  const PrintCondition::Field b{"ink", "Ink", "K7", Source::userDeclared};
  const auto base = condition("One", {a, b});
  EXPECT_EQ(base.code(), condition("Other name", {a, b}).code());
  // Order is part of the identity: the same two fields swapped give another code.
  EXPECT_NE(base.code(), condition("One", {b, a}).code());
  auto relabelled = a;
  relabelled.label = "Machine";
  relabelled.source = Source::machineRead;
  EXPECT_EQ(base.identity(), condition("One", {relabelled, b}).identity());
  // Neither the equals sign nor the separator byte is escaped in a value; both go into the
  // canonical string as they are.
  const auto odd = condition("x", {{"k", "K", "a=b\x1f" "c", Source::userDeclared}});
  EXPECT_EQ(odd.canonicalFields(), std::vector<std::string>{"k=a=b\x1f" "c"});
}

TEST(PrintCondition, FooterKeepsANoteOfOneBlankAndDropsAnEmptyOne) {
  const auto c = condition("Platinum on cotton", {{"processVersion", "Process version", "11.0", Source::machineRead}});
  EXPECT_EQ(c.footer(3, "2024-05-01"), "condition 1GPXKFPG  -  curve v3  -  2024-05-01  -  Platinum on cotton");
  // An empty note counts as no note, so no pair of dashes is left with nothing between them.
  EXPECT_EQ(c.footer(3, "2024-05-01", std::string("")), c.footer(3, "2024-05-01"));
  // A single blank is kept as a note. The two spaces on either side of it make the five between
  // the dashes.
  EXPECT_EQ(c.footer(3, "d", std::string(" ")), "condition 1GPXKFPG  -  curve v3  -  d  -     -  Platinum on cotton");
  EXPECT_TRUE(c.matchesPrintedCode("1gpx kfpg"));
}

TEST(PrintCondition, SummarySaysWhoSuppliedTheSettings) {
  // Builds a given mix of sources, since the summary's wording depends on how many fields came
  // from each: all read, all entered, or, as with 3 and 9, some of 12.
  auto fields = [](int machine, int user) {
    std::vector<PrintCondition::Field> list;
    for (int i = 0; i < machine; ++i) list.push_back({"m" + std::to_string(i), "M", "v", Source::machineRead});
    for (int i = 0; i < user; ++i) list.push_back({"u" + std::to_string(i), "U", "v", Source::userDeclared});
    return list;
  };
  EXPECT_EQ(condition("", fields(2, 0)).verifiability().summary(),
            "All 2 settings in this condition were read by the software.");
  EXPECT_EQ(condition("", fields(0, 3)).verifiability().summary(),
            "All 3 settings in this condition were entered by hand. The code will catch a change you tell it "
            "about; it cannot catch one you forget.");
  EXPECT_EQ(condition("", fields(3, 9)).verifiability().summary(),
            "3 of 12 settings were read by the software; the other 9 were entered by hand. A change to one of "
            "those is only caught if it gets recorded.");
}

TEST(PrintCondition, FieldsRoundTripThroughCompactSortedJSON) {
  const std::vector<PrintCondition::Field> fields = {{"processVersion", "Process version", "11.0", Source::machineRead}};
  const auto json = PrintCondition::encodeFields(fields);
  // The names inside the object are sorted, so source comes before value although the struct lists
  // them the other way round. A fixed order keeps the stored text the same for equal fields.
  EXPECT_EQ(json, R"([{"key":"processVersion","label":"Process version","source":"machineRead","value":"11.0"}])");
  EXPECT_EQ(PrintCondition::decodeFields(json), fields);
  // An unknown source, a missing source, an object in place of the list, and text that isn't JSON
  // all end in the same exception type.
  for (const char* bad : {R"([{"key":"k","label":"l","source":"guess","value":"v"}])",
                          R"([{"key":"k","label":"l","value":"v"}])", R"({"key":"k"})", "not json"}) {
    EXPECT_THROW(PrintCondition::decodeFields(bad), platform::DecodingError) << bad;
  }
}

TEST(PrintConditionBuilder, DefaultsGiveTheProcessVersionAloneAndAllFourMissingSlots) {
  const auto built = PrintConditionBuilder().build("Unnamed condition");
  // The process version has a default, so even an untouched builder yields one field and the code
  // of "processVersion=11.0".
  EXPECT_EQ(built.condition.code(), "1GPXKFPG");
  ASSERT_EQ(built.missing.size(), 4u);
  EXPECT_EQ(built.missing[0].key, "process");
  EXPECT_EQ(built.missing[1].key, "printer");
  EXPECT_EQ(built.missing[2].key, "filmStock");
  EXPECT_EQ(built.missing[3].key, "driverPreset");
}

TEST(PrintConditionBuilder, BlankValuesAddNoFieldButSurroundingBlanksAreKept) {
  PrintConditionBuilder blank;
  blank.printer = "  \n";
  // Overwriting the default with a blank removes that field too, which leaves the condition with
  // none.
  blank.processVersion = " ";
  const auto built = blank.build("x");
  EXPECT_TRUE(built.condition.fields.empty());
  // A blank printer is still listed as missing, just as if it had never been set.
  EXPECT_EQ(built.missing[1].key, "printer");

  PrintConditionBuilder plain, padded;
  plain.printer = "P1";
  padded.printer = " P1";
  // Blanks decide whether a value counts as empty but are not trimmed from it, so " P1" and "P1"
  // are different conditions.
  EXPECT_NE(plain.build("x").condition.code(), padded.build("x").condition.code());
  // Index 1, because the default process version takes the first place.
  EXPECT_EQ(padded.build("x").condition.fields[1].value, " P1");
}

TEST(PrintConditionBuilder, KeysLabelsAndOrderAreFixedWhateverTheOrderOfSetting) {
  PrintConditionBuilder first, second;
  // The two builders are filled in opposite orders with the same values, so equal fields show that
  // build sets the order.
  first.exposureTime = "90s";
  first.driverPresetName = "Matte";
  first.correctionPresetIdentity = "abc";
  first.process = "Pt/Pd";
  first.printer = "P1";
  first.filmStock = "Pictorico";
  second.filmStock = "Pictorico";
  second.printer = "P1";
  second.process = "Pt/Pd";
  second.correctionPresetIdentity = "abc";
  second.driverPresetName = "Matte";
  second.exposureTime = "90s";
  const auto a = first.build("a");
  EXPECT_EQ(a.condition.fields, second.build("b").condition.fields);
  EXPECT_TRUE(a.missing.empty());
  std::vector<std::string> keys;
  for (const auto& f : a.condition.fields) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"processVersion", "correctionPreset", "driverPreset", "printer",
                                             "filmStock", "process", "exposureTime"}));
  // The correction preset is marked as read by the software, whereas the printer is marked as
  // entered by the user.
  EXPECT_EQ(a.condition.fields[1].source, Source::machineRead);
  EXPECT_EQ(a.condition.fields[2].label, "Driver preset");
  EXPECT_EQ(a.condition.fields[3].source, Source::userDeclared);
  EXPECT_EQ(PrintConditionBuilder().build("").condition.code(), PrintConditionBuilder().build("other").condition.code());
}

}  // namespace
}  // namespace tool
