/*
 * Tests a table of Lab patch measurements: its JSON form, the merging of several captures into
 * one, and the ways a table is built from raw measurements or a chart read. Most cases start from
 * a small table made by the helpers below or from the shared built-in fixture, change one thing,
 * and compare the result or the exact error text. The JSON cases edit one minimal document by text
 * replacement, so each names only the fragment it alters. Error messages are compared whole, so a
 * change of wording in the table code has to be made here too.
 */
#include "CalibrationFixtures.hpp"

#include "platform/core/Error.hpp"
#include "shared/calibration/VLNCalibrationPatchTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using calibrationtest::builtInTable;
using calibrationtest::fixedTime;
using shared::CIELab;
using shared::VLNCalibrationPatchRole;
using shared::VLNCalibrationPatchTable;
using shared::VLNCalibrationTargetReference;
using Entry = VLNCalibrationPatchTable::Entry;
using Source = VLNCalibrationPatchTable::Source;

namespace {

// Copies the characters one to one into the byte vector that the reader takes, so malformed text
// reaches the parser unchanged.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// The id doubles as the column, which gives entries with different ids different cells in row 0.
// Only L varies between entries; a and b stay at 1 and 2, so merge tests can follow a single
// number.
Entry entryL(std::int64_t id, double L, std::vector<double> rgb = {}) {
  return Entry(id, 0, id, VLNCalibrationPatchRole::center, 0, 255, CIELab(L, 1, 2), std::move(rgb));
}

// The fixed 2 is the reference format version, while `version` is the target's own version.
// Merging compares the latter together with the name.
VLNCalibrationPatchTable table(std::string name, std::vector<Entry> entries, std::int64_t version = 1,
                               std::int64_t shots = 1, std::vector<std::string> notes = {}) {
  return VLNCalibrationPatchTable(std::move(name), version, 2, Source::cameraStill, fixedTime(), shots,
                                  std::move(notes), std::move(entries));
}

// Smallest document the reader accepts, plus the unknown key `extra`. The malformed-file cases
// depend on its exact spacing and key order, because they search for literal fragments of it. The
// tone agrees with itself: dv8 238 is 17 below 255, and 17 / 255 is 6.6667 percent.
const char* kMinimalFile = R"({
  "capturedAt": "2025-03-14T09:26:53Z",
  "entries": [{"col": 1, "dv8": 238, "id": 309, "lab": {"L": 90.5, "a": 0.25, "b": -1},
               "percent": 6.6667, "rgb": [], "role": "ramp", "row": 0, "shotCount": 1, "shotSpreadL": 0}],
  "formatVersion": 1, "notes": ["n"], "referenceFormatVersion": 2, "shotCount": 1,
  "source": "flatbedScan", "targetName": "VLN-CalTarget-v1", "targetVersion": 1, "extra": true
})";

// Changes the first occurrence only, so a fragment that appears twice needs more context in
// `from`. A fragment that is absent is reported by name, after which `replace` throws
// `std::out_of_range` and the test ends, so an edit cannot silently do nothing.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

}  // namespace

TEST(VLNCalibrationPatchTable, FileRoundTripKeepsEverythingButSubseconds) {
  auto original = builtInTable();
  // 750 ms would round up to the next second, so getting :53 back shows that the fraction is
  // dropped, not rounded.
  original.capturedAt += std::chrono::milliseconds(750);
  // These values need full double precision, a sign and a small exponent in the text. A writer
  // that printed fewer digits would break the equality below.
  original.entries[3].lab = CIELab(12.345678901234567, -0.1, 1e-7);
  const auto data = original.jsonData();
  const auto back = VLNCalibrationPatchTable::fromJsonData(data);
  auto expected = original;
  expected.capturedAt = fixedTime();
  EXPECT_EQ(back, expected);

  const std::string written = text(data);
  EXPECT_NE(written.find("\"capturedAt\": \"2025-03-15T09:26:53Z\""), std::string::npos);
  // Keys come out in alphabetical order, at the top level and inside an entry. `find` returns the
  // first hit, so the second check compares the two keys within the first entry. The line break
  // after it shows that the output is indented and not packed on one line.
  EXPECT_LT(written.find("\"capturedAt\""), written.find("\"entries\""));
  EXPECT_LT(written.find("\"shotCount\""), written.find("\"shotSpreadL\""));
  EXPECT_NE(written.find('\n'), std::string::npos);
}

TEST(VLNCalibrationPatchTable, ReadsTheDocumentedFormAndIgnoresUnknownKeys) {
  const auto t = VLNCalibrationPatchTable::fromJsonData(bytes(kMinimalFile));
  EXPECT_EQ(t.targetName, "VLN-CalTarget-v1");
  EXPECT_EQ(t.source, Source::flatbedScan);
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.entries[0].role, VLNCalibrationPatchRole::ramp);
  EXPECT_EQ(t.entries[0].lab, CIELab(90.5, 0.25, -1));
  // 1741944413 is 20161 days of 86400 s plus 34013 s, which is 14 March 2025 at 9 h 26 min 53 s
  // UTC.
  EXPECT_EQ(t.capturedAt, std::chrono::system_clock::time_point(std::chrono::seconds(1741944413)));
  // 10:26:53 at one hour ahead of UTC is the same instant as 09:26:53Z, so an offset has to be
  // subtracted and not ignored.
  const auto offset = VLNCalibrationPatchTable::fromJsonData(
      bytes(replaced(kMinimalFile, "09:26:53Z", "10:26:53+01:00")));
  EXPECT_EQ(offset.capturedAt, t.capturedAt);
}

TEST(VLNCalibrationPatchTable, VersionRule) {
  try {
    // Only a format above the one this build reads raises `LoadError`; the message and `found`
    // both carry the file's number so that the user can be told to update.
    VLNCalibrationPatchTable::fromJsonData(bytes(replaced(kMinimalFile, "\"formatVersion\": 1", "\"formatVersion\": 2")));
    FAIL();
  } catch (const VLNCalibrationPatchTable::LoadError& e) {
    EXPECT_STREQ(e.what(), "This measurement file was written by a newer version (format 2; this build reads 1). "
                           "Update the app to open it.");
    EXPECT_EQ(e.found, 2);
  }
  // A lower format number is accepted and kept as it was read, not raised to the current one.
  EXPECT_EQ(VLNCalibrationPatchTable::fromJsonData(
                bytes(replaced(kMinimalFile, "\"formatVersion\": 1", "\"formatVersion\": 0")))
                .formatVersion,
            0);
}

TEST(VLNCalibrationPatchTable, MalformedFilesFailWithTheReadersError) {
  // Each pair breaks one rule: a missing key, a name with the wrong case, a string or fraction in
  // place of an integer, a number beyond double or int64 range, null for an array, or a date that
  // is fractional, impossible or not a date. The last pair includes `referenceFormatVersion`
  // because `shotCount` also occurs inside the entry, and that one would be found first.
  const std::pair<const char*, const char*> edits[] = {
      {"\"notes\": [\"n\"], ", ""},                             // a required key missing
      {"\"source\": \"flatbedScan\"", "\"source\": \"scanner\""},
      {"\"role\": \"ramp\"", "\"role\": \"Ramp\""},
      {"\"dv8\": 238", "\"dv8\": \"238\""},
      {"\"dv8\": 238", "\"dv8\": 238.5"},
      {"\"L\": 90.5", "\"L\": 1e999"},
      {"\"L\": 90.5", "\"L\": NaN"},
      {"\"L\": 90.5, ", ""},
      {"\"rgb\": []", "\"rgb\": null"},
      {"2025-03-14T09:26:53Z", "2025-03-14T09:26:53.250Z"},
      {"2025-03-14T09:26:53Z", "2025-02-30T09:26:53Z"},
      {"2025-03-14T09:26:53Z", "yesterday"},
      {"\"referenceFormatVersion\": 2, \"shotCount\": 1", "\"referenceFormatVersion\": 2, \"shotCount\": 99999999999999999999"},
  };
  for (auto [from, to] : edits)
    EXPECT_THROW(VLNCalibrationPatchTable::fromJsonData(bytes(replaced(kMinimalFile, from, to))),
                 platform::DecodingError)
        << to;
  // Valid JSON whose top level is an array is refused with the same error type as broken JSON, so
  // callers need one handler.
  EXPECT_THROW(VLNCalibrationPatchTable::fromJsonData(bytes("[1, 2]")), platform::DecodingError);
  EXPECT_THROW(VLNCalibrationPatchTable::fromJsonData(bytes("{\"capturedAt\": ")), platform::DecodingError);
  // 0xff never occurs in UTF-8, so these bytes fail before any key can be looked at.
  EXPECT_THROW(VLNCalibrationPatchTable::fromJsonData({0xff, 0xfe, 0x00}), platform::DecodingError);
}

// JSON has no notation for NaN or infinity, so writing must throw instead of producing a file that
// the reader would refuse.
TEST(VLNCalibrationPatchTable, ValuesThatAreNotFiniteCannotBeWritten) {
  for (int which = 0; which < 4; ++which) {
    auto t = builtInTable();
    auto& e = t.entries[7];
    // Even cases use NaN and odd ones infinity, so percent and rgb get NaN while lab.b and the
    // spread get infinity. Case 2 needs a fixture entry with at least two rgb values.
    const double bad = which % 2 ? std::numeric_limits<double>::infinity() : std::nan("");
    if (which == 0) e.percent = bad;
    if (which == 1) e.lab.b = bad;
    if (which == 2) e.rgb[1] = bad;
    if (which == 3) e.shotSpreadL = bad;
    EXPECT_THROW(t.jsonData(), platform::Error) << which;
  }
}

TEST(VLNCalibrationPatchTable, MergeFailures) {
  // Checks both the kind and the full sentence; a merge that succeeds is recorded as a failure
  // carrying the message that was expected.
  auto expectMergeError = [](const std::vector<VLNCalibrationPatchTable>& tables,
                             VLNCalibrationPatchTable::MergeError::Kind kind, const std::string& message) {
    try {
      VLNCalibrationPatchTable::merged(tables);
      ADD_FAILURE() << message;
    } catch (const VLNCalibrationPatchTable::MergeError& e) {
      EXPECT_EQ(e.kind(), kind);
      EXPECT_EQ(e.what(), message);
    }
  };
  using K = VLNCalibrationPatchTable::MergeError::Kind;
  expectMergeError({}, K::nothingToMerge, "No measurements to merge.");
  const auto a = table("A", {entryL(1, 50), entryL(2, 60)});
  expectMergeError({a, table("B", {entryL(1, 50), entryL(2, 60)})}, K::mismatchedTargets,
                   "These captures are of different targets (\"A\" and \"B\") and cannot be merged.");
  // Same name but target version 2 against 1. The message prints names only, hence "A" twice.
  expectMergeError({a, table("A", {entryL(1, 50), entryL(2, 60)}, 2)}, K::mismatchedTargets,
                   "These captures are of different targets (\"A\" and \"A\") and cannot be merged.");
  expectMergeError({a, table("A", {entryL(1, 50)})}, K::mismatchedPatchSets,
                   "These captures do not cover the same patches and cannot be merged.");
  // The target test runs over every table before the patch sets are compared.
  expectMergeError({a, table("A", {entryL(1, 50)}), table("C", {entryL(1, 50), entryL(2, 60)})}, K::mismatchedTargets,
                   "These captures are of different targets (\"A\" and \"C\") and cannot be merged.");
}

TEST(VLNCalibrationPatchTable, MergeTakesMediansPerPatchAndKeepsTheSpread) {
  const auto one = table("A", {entryL(1, 50)});
  // A single table comes back untouched: the later time passed in is not applied, and the source
  // does not become `merged`.
  EXPECT_EQ(VLNCalibrationPatchTable::merged({one}, fixedTime() + std::chrono::hours(5)), one);

  // The tables list their ids in different orders and carry rgb lists of different lengths, so
  // values must be matched by id and not by position. Table t1 alone stands for three shots.
  const auto t1 = table("A", {entryL(2, 20, {0.5, 0.1, 0.2}), entryL(1, 50, {})}, 1, 3, {"a"});
  const auto t2 = table("A", {entryL(1, 52, {}), entryL(2, 21, {0.7})}, 1, 1, {"b"});
  const auto t3 = table("A", {entryL(1, 57, {}), entryL(2, 22, {0.6, 0.3})}, 1, 1);
  const auto m = VLNCalibrationPatchTable::merged({t1, t2, t3}, fixedTime());
  EXPECT_EQ(m.source, Source::merged);
  // Table shots add up: 3 + 1 + 1 = 5. The entry's own count below is 3, with one reading from
  // each of the three tables.
  EXPECT_EQ(m.shotCount, 5);
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].id, 1);
  // The median of 50, 52 and 57 is 52, where a mean would give 53. The spread is the largest minus
  // the smallest, 57 - 50 = 7.
  EXPECT_EQ(m.entries[0].lab.L, 52);
  EXPECT_EQ(m.entries[0].shotSpreadL, 7);
  EXPECT_EQ(m.entries[0].shotCount, 3);
  // A channel that no table supplies becomes 0, so the merged list still has three values.
  EXPECT_EQ(m.entries[0].rgb, (std::vector<double>{0, 0, 0}));
  // Each channel uses only the tables that have it. Red is the median of 0.5, 0.7 and 0.6; green
  // is the middle of 0.1 and 0.3; blue has the single value 0.2. Counting missing channels as zero
  // would give 0.1 for green and 0 for blue.
  EXPECT_EQ(m.entries[1].rgb, (std::vector<double>{0.6, 0.2, 0.2}));
  // Notes are joined in table order and the spread warning goes last, quoting the largest spread,
  // here the 7 of id 1.
  EXPECT_EQ(m.notes, (std::vector<std::string>{"a", "b",
                                               "Shots of the same patch disagree by up to 7.0 L*. Check that the "
                                               "lighting and exposure were locked between captures."}));

  // With two readings the median is their mean, (50 + 54) / 2 = 52. A spread of 4 adds no warning.
  const auto two = VLNCalibrationPatchTable::merged({table("A", {entryL(1, 50)}), table("A", {entryL(1, 54)})});
  EXPECT_EQ(two.entries[0].lab.L, 52);
  EXPECT_EQ(two.entries[0].shotSpreadL, 4);
  EXPECT_TRUE(two.notes.empty());
}

// Table t1 has two entries and t2 one, yet the merge accepts them because both cover the same id.
// Each of the two resulting entries is (50 + 54) / 2 = 52; the reading of 90 takes no part.
TEST(VLNCalibrationPatchTable, MergeOfAnIdListedTwiceUsesTheFirstShotOfEachTable) {
  const auto t1 = table("A", {entryL(1, 50), entryL(1, 90)});
  const auto t2 = table("A", {entryL(1, 54)});
  const auto m = VLNCalibrationPatchTable::merged({t1, t2});
  ASSERT_EQ(m.entries.size(), 2u);
  EXPECT_EQ(m.entries[0].lab.L, 52);
  EXPECT_EQ(m.entries[1].lab.L, 52);
}

TEST(VLNCalibrationPatchTable, FromSampleOrderedLabOfTheBuiltInTarget) {
  std::vector<CIELab> lab;
  // L equals the sample index, so each entry shows which sample it received.
  for (int i = 0; i < 324; ++i) lab.emplace_back(i, 0, 0);
  const auto t = VLNCalibrationPatchTable::fromSampleIDOrderedLab(lab);
  EXPECT_EQ(t.targetName, "VLN-CalTarget-v1");
  EXPECT_EQ(t.targetVersion, 1);
  EXPECT_EQ(t.referenceFormatVersion, 2);
  EXPECT_EQ(t.source, Source::spectrophotometer);
  ASSERT_EQ(t.entries.size(), 324u);
  for (std::size_t i = 0; i < 324; ++i) {
    // Entries end up in id order even though the input was in sample order.
    EXPECT_EQ(t.entries[i].id, static_cast<std::int64_t>(i));
    EXPECT_TRUE(t.entries[i].rgb.empty());
  }
  EXPECT_EQ(t.entry(0)->lab.L, 0);
  // Sample 1 lands on id 308 and sample 17 on id 51, so the position in the input is not the patch
  // id. The grid is 18 cells wide, which makes sample 17 the last of the first 18.
  EXPECT_EQ(t.entry(308)->lab.L, 1);
  EXPECT_EQ(t.entry(51)->lab.L, 17);
  EXPECT_FALSE(t.entry(999).has_value());
  const auto ramp = t.entriesRole(VLNCalibrationPatchRole::ramp);
  // Ids run from 0 to 323, so sixteen ramp patches starting at 308 fill the range to the end.
  ASSERT_EQ(ramp.size(), 16u);
  EXPECT_EQ(ramp.front().id, 308);

  lab.pop_back();
  try {
    VLNCalibrationPatchTable::fromSampleIDOrderedLab(lab);
    FAIL();
  } catch (const VLNCalibrationPatchTable::SampleOrderError& e) {
    EXPECT_STREQ(e.what(), "This measurement covers 323 patches; the target has 324. It may be a measurement of a "
                           "different chart.");
  }
}

TEST(VLNCalibrationPatchTable, SampleOrderRefusesReferencesItCannotMatch) {
  using P = shared::VLNCalibrationPatch;
  // Builds a reference with two rows and a chosen number of columns, without calling `validate`,
  // so inconsistent patch lists can reach the function under test.
  auto reference = [](std::vector<P> patches, std::int64_t cols) {
    return VLNCalibrationTargetReference("r", VLNCalibrationTargetReference::expectedFormat, 2, std::nullopt, 2, cols,
                                         0.7, 1, {}, std::move(patches));
  };
  // Four readings go with four listed patches in each case, so a plain comparison of the two
  // numbers finds no difference.
  const std::vector<CIELab> four(4, CIELab(50, 0, 0));
  using K = VLNCalibrationPatchTable::SampleOrderError::Kind;
  auto kindOf = [&](const VLNCalibrationTargetReference& ref) {
    try {
      VLNCalibrationPatchTable::fromSampleIDOrderedLab(four, ref);
    } catch (const VLNCalibrationPatchTable::SampleOrderError& e) {
      // The error's two counts must agree, so the refusal has to come from the patch layout.
      EXPECT_EQ(e.expected == e.found, true);
      return e.kind();
    }
    // Reached only when no error was thrown. The failure is already recorded, so the value
    // returned next cannot turn the test green.
    ADD_FAILURE();
    return K::wrongCount;
  };
  const P a(0, VLNCalibrationPatchRole::center, 0, 0, 0, 0, {}), b(1, VLNCalibrationPatchRole::center, 0, 1, 0, 0, {}),
      c(2, VLNCalibrationPatchRole::center, 1, 0, 0, 0, {}), far(3, VLNCalibrationPatchRole::center, 5, 5, 0, 0, {});
  // Patch `far` sits at (5, 5), outside the 2x2 grid, so it does not fill the remaining cell.
  EXPECT_EQ(kindOf(reference({a, b, c, far}, 2)), K::wrongCount);   // cell (1, 1) empty
  // Listing `c` twice puts two patches in cell (1, 0), a contradiction in the reference itself.
  EXPECT_EQ(kindOf(reference({a, b, c, c}, 2)), K::inconsistentReference);
  EXPECT_EQ(kindOf(reference({a, b, c, far}, 0)), K::inconsistentReference);
}

TEST(VLNCalibrationPatchTable, FromReadResultKeepsPatchOrderAndPutsWarningsFirst) {
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  shared::VLNCalibrationTargetReadResult result;
  result.targetName = ref.name;
  result.warnings = {"w1"};
  // The indices are out of order on purpose, and only three of 324 patches are present. Patch 2
  // alone passes false as its last argument and must still become an entry.
  for (std::size_t i : {5u, 2u, 300u})
    result.patches.emplace_back(ref.patches[i], std::vector<double>{0.1, 0.2, 0.3}, CIELab(40, 1, 1),
                                shared::VLNRect{}, std::vector<shared::VLNPoint>{}, i != 2);
  const auto t = VLNCalibrationPatchTable::fromReadResult(result, Source::cameraStill, fixedTime(), 1, 2, {"extra"});
  EXPECT_EQ(t.notes, (std::vector<std::string>{"w1", "extra"}));
  ASSERT_EQ(t.entries.size(), 3u);
  EXPECT_EQ(t.entries[0].id, 5);
  EXPECT_EQ(t.entries[1].id, 2);
  EXPECT_EQ(t.entries[2].role, VLNCalibrationPatchRole::center);
  EXPECT_EQ(t.entries[2].rgb, (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(t.source, Source::cameraStill);
  EXPECT_EQ(t.shotCount, 1);
}
