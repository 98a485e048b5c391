/*
 * Tests reading and validating the JSON reference that describes a calibration target. A document
 * generated from the built-in target is the valid starting point, and each case damages one part
 * of it. Reading has two stages, decoding of the structure and then checks of format, version and
 * field shapes, while `validate` separately tests the geometry of a reference already in memory.
 * The order matters because the first failing stage decides the error a user sees. The last case
 * covers loading from disk and from a resource folder.
 */
#include "tests/support/TemporaryHome.hpp"

#include "platform/core/FileError.hpp"
#include "shared/calibration/VLNCalibrationTargetReferenceFile.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>

using shared::VLNCalibrationPatchRole;
using shared::VLNCalibrationTargetReference;
using shared::VLNCalibrationTargetReferenceError;
using Kind = VLNCalibrationTargetReferenceError::Kind;

namespace {

// The built-in target as a reference file, in the shape the tool's chart
// sidecar has (with keys this reader ignores).
nlohmann::json builtInDocument() {
  // Taking the patches from the built-in target lets the round-trip test compare them directly,
  // and keeps this document correct if that target changes.
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  nlohmann::json patches = nlohmann::json::array();
  for (const auto& p : ref.patches) {
    const auto& r = p.normalizedRect;
    patches.push_back({{"id", p.id}, {"role", shared::textForm(p.role)}, {"row", p.row}, {"col", p.col},
                       {"percent", p.percent}, {"dv8", p.dv8}, {"sample_rect_norm", {r.x, r.y, r.width, r.height}},
                       {"sample_rect_px", {1, 2, 3, 4}}, {"note", p.note}});
  }
  // The pitch is 1/17 because coordinates are measured between the centres of the outer cells, and
  // 18 cells have 17 steps between their centres.
  return {{"format", "vln-calibration-target-reference"},
          {"version", 2},
          {"generator", {{"script", "SorvaneLightroom ChartReferenceWriter"}, {"seed", -1}}},
          {"image", {{"files", {"chart-A.tif"}}, {"ppi", 180.5}, {"bit_depth", 8}}},
          {"geometry",
           {{"cell_px", 50},
            {"grid_cells", {18, 18}},
            {"corner_fiducials", {{"cells", {{0, 0}, {0, 17}, {17, 0}, {17, 17}}}, {"note", "frame"}}},
            {"normalized", {{"anchor", "centres"}, {"cell_pitch_norm", 1.0 / 17}, {"sample_fraction_of_cell", 0.7}}}}},
          {"patches", patches},
          {"wedge", {{"name", "w"}, {"steps", 21}}}};
}

// `dump` writes doubles with enough digits to read back the same value, which the exact comparison
// of patches relies on.
std::vector<std::uint8_t> bytes(const nlohmann::json& doc) {
  const auto s = doc.dump(2);
  return {s.begin(), s.end()};
}
// For text that is deliberately not JSON. Callers must pass a `std::string`: a plain character
// pointer converts equally well to a JSON value, so the call would be ambiguous.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Returns the error so that a test can check both kind and text. Exceptions of other types pass
// through and fail the test, and the value returned at the end only follows a recorded failure.
VLNCalibrationTargetReferenceError readError(const std::vector<std::uint8_t>& data) {
  try {
    VLNCalibrationTargetReference::fromJsonData(data);
  } catch (const VLNCalibrationTargetReferenceError& e) {
    return e;
  }
  ADD_FAILURE() << "read without error";
  return VLNCalibrationTargetReferenceError::missingField("");
}

// Same pattern for references built in memory, which never pass through the JSON stage.
VLNCalibrationTargetReferenceError validationError(const VLNCalibrationTargetReference& ref) {
  try {
    ref.validate();
  } catch (const VLNCalibrationTargetReferenceError& e) {
    return e;
  }
  ADD_FAILURE() << "validated";
  return VLNCalibrationTargetReferenceError::missingField("");
}

}  // namespace

TEST(VLNCalibrationTargetReferenceFile, ReadsTheBuiltInTargetBackAsWritten) {
  const auto ref = VLNCalibrationTargetReference::fromJsonData(bytes(builtInDocument()));
  const auto& builtIn = VLNCalibrationTargetReference::builtInV1();
  // With no name given, the first entry of `image.files` is used.
  EXPECT_EQ(ref.name, "chart-A.tif");
  EXPECT_EQ(ref.seed, -1);
  EXPECT_EQ(ref.gridRows, 18);
  EXPECT_EQ(ref.fiducialCells.size(), 4u);
  EXPECT_EQ(ref.patches, builtIn.patches);
  EXPECT_NO_THROW(ref.validate());
  EXPECT_NO_THROW(builtIn.validate());
}

TEST(VLNCalibrationTargetReferenceFile, NamesAndOptionalKeys) {
  auto doc = builtInDocument();
  // An explicit name wins over the file's, even when it is empty.
  EXPECT_EQ(VLNCalibrationTargetReference::fromJsonData(bytes(doc), "").name, "");
  doc["image"]["files"] = nlohmann::json::array();
  // An empty file list falls back to the general name, and a missing `image` object does the same
  // further down.
  EXPECT_EQ(VLNCalibrationTargetReference::fromJsonData(bytes(doc)).name, "Calibration target");
  doc.erase("image");
  doc.erase("generator");
  doc["patches"][0].erase("note");
  doc["patches"][1]["note"] = nullptr;
  // Only entries with exactly two numbers are kept. The cells with one and with three are dropped
  // without an error, which leaves (0, 0) and (17, 0).
  doc["geometry"]["corner_fiducials"]["cells"] = {{0, 0}, {0}, {17, 17, 1}, {17, 0}};
  const auto ref = VLNCalibrationTargetReference::fromJsonData(bytes(doc));
  EXPECT_EQ(ref.name, "Calibration target");
  EXPECT_FALSE(ref.seed.has_value());
  EXPECT_EQ(ref.patches[0].note, "");
  EXPECT_EQ(ref.patches[1].note, "");
  ASSERT_EQ(ref.fiducialCells.size(), 2u);
  EXPECT_EQ(ref.fiducialCells[1], (VLNCalibrationTargetReference::GridPosition{17, 0}));
}

TEST(VLNCalibrationTargetReferenceFile, DecodingFailuresComeFirstAsNotJSON) {
  std::vector<nlohmann::json> docs;
  auto doc = builtInDocument();
  // Two faults at once: the geometry is missing and the format is wrong. The decoding error must
  // win, so the whole structure is read before the format is judged.
  doc.erase("geometry");
  doc["format"] = "something else";
  docs.push_back(doc);
  doc = builtInDocument();
  // A number in quotes is not converted, so "2" does not count as version 2.
  doc["version"] = "2";
  docs.push_back(doc);
  doc = builtInDocument();
  doc["patches"][4]["dv8"] = nullptr;
  docs.push_back(doc);
  doc = builtInDocument();
  doc["geometry"]["normalized"]["cell_pitch_norm"] = "1/17";
  docs.push_back(doc);
  doc = builtInDocument();
  // A fractional row must be refused and not cut to 1.
  doc["patches"][2]["row"] = 1.5;
  docs.push_back(doc);
  for (const auto& d : docs) {
    const auto e = readError(bytes(d));
    EXPECT_EQ(e.kind(), Kind::notJSON);
    EXPECT_EQ(std::string(e.what()).rfind("Not a readable JSON reference file: ", 0), 0u) << e.what();
  }
  // `[]` is valid JSON but not an object, and a bare NaN is not JSON at all; both give the same
  // kind as broken text.
  for (const char* text : {"", "{", "[]", "not json", "{\"format\": NaN}"})
    EXPECT_EQ(readError(bytes(std::string(text))).kind(), Kind::notJSON) << text;
  // A value beyond double range, or a NaN in the patches, is no number.
  auto s = builtInDocument().dump();
  // Keys are written in alphabetical order, so `geometry` comes before `patches` and the first
  // "0.7" is the sample fraction. Its replacement, 1e400, is beyond the largest double of about
  // 1.8e308.
  const auto at = s.find("0.7");
  s.replace(at, 3, "1e400");
  EXPECT_EQ(readError(bytes(s)).kind(), Kind::notJSON);
}

TEST(VLNCalibrationTargetReferenceFile, ReadingChecksInOrder) {
  auto doc = builtInDocument();
  // The structure is intact from here on, so each message comes from the checks that follow
  // decoding.
  doc["format"] = "vln-chart";
  EXPECT_STREQ(readError(bytes(doc)).what(), "Not a calibration target reference file (format was \"vln-chart\")");
  doc = builtInDocument();
  doc["version"] = 1;
  EXPECT_STREQ(readError(bytes(doc)).what(), "Reference file version 1 is not supported (this build reads 2-2)");
  doc = builtInDocument();
  doc["geometry"]["grid_cells"] = {18};
  EXPECT_STREQ(readError(bytes(doc)).what(),
               "Reference file field \"geometry.grid_cells\" is malformed: expected two entries, found 1");
  doc = builtInDocument();
  // The patch at index 3 gets id 7, and the message says `patches[7]`: the bracket holds the patch
  // id, not the position in the array.
  doc["patches"][3]["id"] = 7;
  doc["patches"][3]["role"] = "fiducial";
  EXPECT_STREQ(readError(bytes(doc)).what(),
               "Reference file field \"patches[7].role\" is malformed: unknown role \"fiducial\"");
  doc = builtInDocument();
  doc["patches"][12]["sample_rect_norm"] = {0.1, 0.2, 0.3};
  EXPECT_STREQ(readError(bytes(doc)).what(),
               "Reference file field \"patches[12].sample_rect_norm\" is malformed: expected four numbers, found 3");
}

TEST(VLNCalibrationTargetReferenceFile, ValidationRules) {
  const auto& builtIn = VLNCalibrationTargetReference::builtInV1();
  // An edit that breaks one rule on a copy of the built-in reference, with the full message it
  // must cause.
  struct Case {
    std::function<void(VLNCalibrationTargetReference&)> edit;
    std::string message;
  };
  const std::string g = "Reference file geometry is inconsistent: ";
  // The grid of 4000000000 squared is 1.6e19, above the int64 limit of 9.2e18, so the cell count
  // must be guarded before multiplying. NaN makes every ordering comparison false, so the range
  // checks have to be written so that NaN is refused. The sample fraction excludes 0 but, as shown
  // below, includes 1.
  const std::vector<Case> cases{
      {[](auto& r) { r.format = "x"; }, "Not a calibration target reference file (format was \"x\")"},
      {[](auto& r) { r.version = 3; }, "Reference file version 3 is not supported (this build reads 2-2)"},
      {[](auto& r) { r.gridRows = 1; }, g + "grid must be at least 2x2, got 1x18"},
      {[](auto& r) { r.patches.pop_back(); }, g + "expected 324 patches, found 323"},
      {[](auto& r) { r.gridRows = r.gridCols = std::numeric_limits<std::int64_t>::max(); },
       g + "grid of 9223372036854775807x9223372036854775807 cells is too large, found 324 patches"},
      {[](auto& r) { r.gridRows = 4000000000; r.gridCols = 4000000000; },
       g + "grid of 4000000000x4000000000 cells is too large, found 324 patches"},
      {[](auto& r) { r.cellPitchNorm = 0.0588; },
       g + "cell pitch 0.0588 does not match 1/(gridCells-1) = 0.058823529411764705"},
      {[](auto& r) { r.cellPitchNorm = std::nan(""); }, g + "cell pitch nan does not match 1/(gridCells-1) = 0.058823529411764705"},
      {[](auto& r) { r.sampleFractionOfCell = 0.0; }, g + "sample fraction 0.0 is outside 0...1"},
      {[](auto& r) { r.sampleFractionOfCell = std::nan(""); }, g + "sample fraction nan is outside 0...1"},
      {[](auto& r) { r.patches[40].row = -1; }, g + "patch 40 sits outside the grid at (-1, 17)"},
      {[](auto& r) { r.patches[40].row = 18; }, g + "patch 40 sits outside the grid at (18, 17)"},
      {[](auto& r) { r.patches[41].row = 11; }, g + "two patches share cell (11, 17)"},
      {[](auto& r) { r.patches[9].dv8 = 256; }, g + "patch 9 has device value 256 outside 0...255"},
      {[](auto& r) { r.patches[9].dv8 = -1; }, g + "patch 9 has device value -1 outside 0...255"},
      {[](auto& r) { r.patches[5].normalizedRect.y += 0.5; }, g + "patch 5 normalized rect drifts 0.5 from the derived rect"},
      {[](auto& r) { r.patches[5].normalizedRect.width = std::nan(""); },
       g + "patch 5 normalized rect drifts nan from the derived rect"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one edit from affecting the next.
    auto ref = builtIn;
    c.edit(ref);
    EXPECT_EQ(validationError(ref).what(), c.message);
  }
  auto fraction = builtIn;
  fraction.sampleFractionOfCell = 1.0;
  // The expected rectangles depend on the sample fraction, so they must all be derived again after
  // it changes; otherwise the drift check would fail first.
  for (auto& p : fraction.patches) p.normalizedRect = fraction.derivedNormalizedRect(p.row, p.col);
  EXPECT_NO_THROW(fraction.validate());
  // Tolerance 0 passes because the stored rectangles come from the same calculation that
  // validation uses.
  EXPECT_NO_THROW(fraction.validate(0));
  // A negative width counts by its size; a drift exactly at the tolerance passes.
  auto drift = builtIn;
  // Starting from the derived rectangle makes the 0.25 added next the whole drift.
  drift.patches[0].normalizedRect = drift.derivedNormalizedRect(0, 0);
  drift.patches[0].normalizedRect.x += 0.25;
  EXPECT_NO_THROW(drift.validate(0.25));
  drift.patches[0].normalizedRect = drift.derivedNormalizedRect(0, 0);
  drift.patches[0].normalizedRect.width = -drift.patches[0].normalizedRect.width;
  EXPECT_NO_THROW(drift.validate(0));
}

TEST(VLNCalibrationTargetReferenceFile, FilesAndBundledResources) {
  const auto folder = testsupport::temporaryHome() / "resources";
  std::filesystem::create_directories(folder);
  {
    // The inner scope closes the stream, which flushes the file before it is read back.
    std::ofstream out(folder / "target-A.v2.json", std::ios::binary);
    out << builtInDocument().dump();
  }
  // Only the last extension is removed, so "target-A.v2.json" gives "target-A.v2". This name
  // replaces the "chart-A.tif" inside the document.
  EXPECT_EQ(VLNCalibrationTargetReference::fromContentsOf(folder / "target-A.v2.json").name, "target-A.v2");
  // The resource name is passed without ".json".
  const auto bundled = VLNCalibrationTargetReference::bundled("target-A.v2", folder);
  ASSERT_TRUE(bundled.has_value());
  EXPECT_EQ(bundled->patchCount(), 324);
  // A missing resource is an ordinary outcome and gives an empty optional, while a missing file
  // named directly throws `FileError`.
  EXPECT_FALSE(VLNCalibrationTargetReference::bundled("absent", folder).has_value());
  EXPECT_THROW(VLNCalibrationTargetReference::fromContentsOf(folder / "absent.json"), platform::FileError);
}
