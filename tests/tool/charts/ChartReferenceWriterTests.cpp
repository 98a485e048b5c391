/*
 * Checks the JSON sidecar that describes a printed chart and the TIFF that goes with it. Each
 * document is built from a StepWedgeChart and the ChartImage drawn from it, then read back three
 * ways: as plain JSON, through the calibration target reader, and by system tools. Both the chart
 * and its image are needed, since the patches come from one and the pixel rectangles from the
 * other. The last test writes real files into the test's temporary home.
 */
#include "main/charts/ChartReferenceWriter.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "main/charts/TIFFWriter.hpp"
#include "shared/calibration/VLNCalibrationTargetReferenceFile.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Sha256.hpp"
#include "tests/support/TemporaryHome.hpp"

using tool::ChartImage;
using tool::ChartReferenceWriter;
using tool::StepWedgeChart;

namespace {

nlohmann::json parse(const std::vector<std::uint8_t>& bytes) { return nlohmann::json::parse(bytes); }

// Adds the C locale environment, because the tests compare the tools' English output word for
// word. The result is returned unchecked, so callers look at the exit status first.
platform::ProcessResult run(const std::string& tool, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.executable = tool;
  request.arguments = std::move(arguments);
  request.environmentAdditions = platform::cLocaleEnvironment();
  return platform::runProcess(request);
}

}  // namespace

TEST(ChartReferenceWriter, CalibrationDocument) {
  auto chart = StepWedgeChart::calibration("Calibration");
  ChartImage image(chart, {"FOOTER"});
  auto doc = parse(ChartReferenceWriter::json(chart, image, "chart.tif"));
  EXPECT_EQ(doc["format"], "vln-calibration-target-reference");
  EXPECT_EQ(doc["version"], 2);
  EXPECT_EQ(doc["generator"]["seed"], 20260812);
  EXPECT_EQ(doc["geometry"]["cell_px"], 50);
  EXPECT_EQ(doc["geometry"]["grid_cells"], nlohmann::json({13, 13}));
  // Normalized units run from the centre of one corner cell to the next: 13 cells are 12 steps
  // apart, and 1 / 12 is kept to 8 places.
  EXPECT_EQ(doc["geometry"]["normalized"]["cell_pitch_norm"], 0.08333333);
  EXPECT_EQ(doc["geometry"]["normalized"]["sample_fraction_of_cell"], 0.7);
  // Cells are counted from 0 here, unlike the grid positions of sheet layouts.
  EXPECT_EQ(doc["geometry"]["corner_fiducials"]["cells"], nlohmann::json({{0, 0}, {0, 12}, {12, 0}, {12, 12}}));
  EXPECT_EQ(doc["image"]["width_px"], 650);
  EXPECT_EQ(doc["image"]["height_px"], 692);
  EXPECT_EQ(doc["image"]["footer_height_px"], 42);
  EXPECT_EQ(doc["image"]["ppi"], 180);
  EXPECT_EQ(doc["image"]["files"], nlohmann::json({"chart.tif"}));
  EXPECT_EQ(doc["wedge"]["note"], "");
  EXPECT_EQ(doc["wedge"]["steps"], 51);
  const auto& patches = doc["patches"];
  ASSERT_EQ(patches.size(), 169u);
  int corners = 0;
  // A patch counts only if role and note agree, so a corner without its fiducial note would lower
  // the sum.
  for (const auto& patch : patches) corners += patch["role"] == "corner" && patch["note"] == "fiducial";
  EXPECT_EQ(corners, 4);
  // The origin is the centre of the first corner cell, so the sample starts at a negative offset:
  // half of 0.7 cells is 0.35 / 12 = 0.02916667, and the full side is 0.7 / 12 = 0.05833333.
  EXPECT_EQ(patches[0]["sample_rect_norm"], nlohmann::json({-0.02916667, -0.02916667, 0.05833333, 0.05833333}));
  EXPECT_EQ(patches[0]["sample_rect_px"], nlohmann::json({7, 7, 35, 35}));
  for (const auto& patch : patches) {
    if (patch["note"] == "step 7") {
      // 51 steps span 0 to 100 percent at 2 percent each, so step 7 is 14. The dumped text is
      // compared because 14.0 would equal 14 as a number.
      EXPECT_EQ(patch["percent"].dump(), "14");
    }
  }
}

// Target reading takes the sidecar back: format, version and geometry check out.
TEST(ChartReferenceWriter, TargetReadingAcceptsTheSidecar) {
  // The two charts differ in grid size, so the reader is tried on both.
  for (auto chart : {StepWedgeChart::calibration("Calibration"), StepWedgeChart::verification("Verification")}) {
    ChartImage image(chart, {"ABCD2345 V1"});
    auto reference = shared::VLNCalibrationTargetReference::fromJsonData(
        ChartReferenceWriter::json(chart, image, "chart.tif"));
    EXPECT_NO_THROW(reference.validate());
    EXPECT_EQ(reference.patchCount(), static_cast<std::int64_t>(chart.patches.size()));
  }
}

TEST(ChartReferenceWriter, SeedNoteAndMissingRectangles) {
  auto chart = StepWedgeChart::verification("V\u2028\"name\"", std::numeric_limits<std::uint64_t>::max());
  ChartImage image(chart);
  // Removing the first rectangle shows that they are matched by patch index and not by place in
  // the list: patch 0 loses its rectangle and patch 1 keeps its own.
  image.sampleRects.erase(image.sampleRects.begin());
  auto doc = parse(ChartReferenceWriter::json(chart, image, "v.tif", "printed on cotton"));
  // The largest unsigned 64-bit seed is written as a signed number with the same bits, which is
  // -1.
  EXPECT_EQ(doc["generator"]["seed"], -1);
  EXPECT_EQ(doc["wedge"]["note"], "printed on cotton");
  EXPECT_EQ(doc["wedge"]["name"], "V\u2028\"name\"");
  EXPECT_FALSE(doc["patches"][0].contains("sample_rect_px"));
  EXPECT_TRUE(doc["patches"][1].contains("sample_rect_px"));
  // The byte FF cannot occur in UTF-8, so such a name is refused with an error.
  StepWedgeChart bad("\xff", 2, 1);
  EXPECT_THROW(ChartReferenceWriter::json(bad, ChartImage(bad), "x.tif"), platform::Error);
}

TEST(ChartReferenceWriter, KeysAreSortedAndRoundingIsHalfAway) {
  auto chart = StepWedgeChart::calibration("C");
  const auto bytes = ChartReferenceWriter::json(chart, ChartImage(chart), "c.tif");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_LT(text.find("\"cell_pitch_norm\""), text.find("\"sample_fraction_of_cell\""));
  EXPECT_LT(text.find("\"sample_rect_norm\""), text.find("\"sample_rect_px\""));
  EXPECT_LT(text.find("\"format\""), text.find("\"generator\""));
  EXPECT_EQ(ChartReferenceWriter::round8(0.058333331), 0.05833333);
  // 0.000000005 is exactly half a unit of the eighth place and goes up to a whole one; the
  // negative value goes down, away from zero.
  EXPECT_EQ(ChartReferenceWriter::round8(0.000000005), 0.00000001);
  EXPECT_EQ(ChartReferenceWriter::round8(-0.000000005), -0.00000001);
}

// The files a user gets: jq's canonical form is the sidecar itself, libtiff's
// tools accept the chart TIFF and read its resolution, and sha256sum agrees
// with the tool's own digest.
TEST(ChartReferenceWriter, SystemToolsAcceptTheChartFiles) {
  // One absent tool skips the whole test, before any file is written.
  for (const char* tool : {"/usr/bin/jq", "/usr/bin/tiffinfo", "/usr/bin/tiffdump", "/usr/bin/sha256sum"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  // The dash in the name is not ASCII. jq prints such characters as they are, so the sidecar must
  // not escape them either.
  auto chart = StepWedgeChart::calibration("Calibration — cotton rag");
  ChartImage image(chart, {"ABCD2345 v1 2026-12-18"});
  const auto folder = testsupport::temporaryHome();
  const auto sidecar = folder / "chart.json";
  const auto tiff = folder / "chart.tif";
  const auto json = ChartReferenceWriter::json(chart, image, "chart.tif");
  platform::writeFileAtomically(sidecar, json);
  const auto tiffBytes = tool::TIFFWriter::rgb(image.rgb(), image.width, image.height, image.dpi, std::nullopt);
  platform::writeFileAtomically(tiff, tiffBytes);

  // -S sorts the keys and "." passes the document through, so equality covers key order,
  // indentation, number format and the final newline.
  auto jq = run("/usr/bin/jq", {"-S", ".", sidecar.string()});
  ASSERT_EQ(jq.exitStatus, 0) << jq.standardError;
  EXPECT_EQ(jq.standardOutput, std::string(json.begin(), json.end()));

  auto info = run("/usr/bin/tiffinfo", {tiff.string()});
  ASSERT_EQ(info.exitStatus, 0) << info.standardError;
  // libtiff reports warnings on standard error while still exiting with 0, so the status alone
  // would miss them.
  EXPECT_EQ(info.standardError, "");
  EXPECT_NE(info.standardOutput.find("Image Width: 650 Image Length: 692"), std::string::npos);
  EXPECT_NE(info.standardOutput.find("Resolution: 180, 180 pixels/inch"), std::string::npos) << info.standardOutput;
  EXPECT_NE(info.standardOutput.find("Photometric Interpretation: RGB color"), std::string::npos);
  auto dump = run("/usr/bin/tiffdump", {tiff.string()});
  ASSERT_EQ(dump.exitStatus, 0) << dump.standardError;
  // tiffdump lists the stored entries, which shows the resolution is held as a rational number and
  // not just displayed as 180.
  EXPECT_NE(dump.standardOutput.find("XResolution (282) RATIONAL (5) 1<180>"), std::string::npos)
      << dump.standardOutput;

  auto sum = run("/usr/bin/sha256sum", {tiff.string()});
  ASSERT_EQ(sum.exitStatus, 0);
  // sha256sum prints 64 hex digits and then the file name; only the digits are compared.
  EXPECT_EQ(sum.standardOutput.substr(0, 64), platform::sha256Hex(tiffBytes));
}
