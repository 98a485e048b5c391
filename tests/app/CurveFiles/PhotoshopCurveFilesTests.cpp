/*
 * Checks the two curve formats written for Photoshop: binary ACV files and text cube tables. ACV
 * tests turn a curve or Lab ramp into 16-bit words, pack them into bytes, and often load the file
 * again to compare points. A point is held as output first, then input, and this order explains
 * the expected lists and word offsets. Cube tests split the text into lines and check header, row
 * count and values, and one lets ffmpeg apply the table as an independent reader. Loading reports
 * unusable files through the presenter, so alert counts grow over a test.
 */
#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB255.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/CurveMath/ResampleLabPairs.hpp"

#include "CurveFilesToolSupport.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
namespace fs = std::filesystem;

namespace {

// The identity in percent: index 51 holds 20 and index 255 holds 100.
std::vector<double> straightCurve() {
  std::vector<double> c(256);
  for (int i = 0; i < 256; ++i) c[std::size_t(i)] = i * 100.0 / 255;
  return c;
}

// Lightness falls from 95 to 20, so the paper comes first. The a and b values are off neutral,
// which keeps the three colour channels apart. The count must be at least 2, since the step
// divides by count - 1.
std::vector<shared::CIELab> labRamp(int count) {
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < count; ++i) ramp.emplace_back(95 - 75.0 * i / (count - 1), 1.5, 4.0 - 0.1 * i);
  return ramp;
}

// Using a name again replaces the earlier file, which the loops over damaged files depend on.
fs::path writeBytes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const auto file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, bytes);
  return file;
}

ACVPoints diagonal(std::initializer_list<int> inputs) {
  ACVPoints points;
  for (int n : inputs) points.emplace_back(std::uint16_t(n), std::uint16_t(n));
  return points;
}

}  // namespace

TEST(PhotoshopCurve, CorrectionPoints) {
  PhotoshopCurve_UInt16 straight(acvType::correction, straightCurve(), false);
  const auto words = straight.acvWords();
  // Inner points are taken every 18 inputs from 19 to 253, which makes 14, and the two ends bring
  // the total to 16.
  EXPECT_EQ(straight.compCurvePoints, diagonal({0, 19, 37, 55, 73, 91, 109, 127, 145, 163, 181, 199, 217, 235, 253, 255}));
  // Version and channel count take 2 words. The composite takes its point count and 16 pairs, 33
  // words, and each of the other four channels is a two-point identity of 5 words, 55 in all.
  EXPECT_EQ(words.size(), 2u + (1 + 32) + 3 * 5 + 5);

  PhotoshopCurve_UInt16 flat(acvType::correction, std::vector<double>(256, 50.0), true);
  flat.acvWords();
  // 50 percent is 127.5, stored as 127. Samples after the first repeat that output and are
  // dropped, leaving one inner point between the fixed ends.
  EXPECT_EQ(flat.compCurvePoints, (ACVPoints{{0, 0}, {127, 19}, {255, 255}}));

  // A falling correction (a negative's, in stored order): its ends follow it,
  // so the file falls from the first point to the last.
  std::vector<double> falling(256);
  // Runs from 95 percent at input 0 to 5 percent at input 255. Scaled to 255 these are 242.25 and
  // 12.75, and the fractions are cut off to give the end points 242 and 12.
  for (int n = 0; n < 256; ++n) falling[std::size_t(n)] = (0.9 * (255 - n) + 12.75) / 2.55;
  PhotoshopCurve_UInt16 negative(acvType::correction, falling, true);
  const auto fallingBytes = acvPacker::pack(negative.acvWords());
  EXPECT_EQ(negative.compCurvePoints,
            (ACVPoints{{242, 0}, {225, 19}, {208, 37}, {192, 55}, {176, 73}, {160, 91}, {144, 109}, {127, 127},
                       {111, 145}, {95, 163}, {79, 181}, {63, 199}, {46, 217}, {30, 235}, {14, 253}, {12, 255}}));
  platform::ScriptedPresenter presenter;
  const auto read = PhotoshopCurve_UInt16::load(writeBytes(fallingBytes, "falling.acv"), &presenter);
  EXPECT_EQ(read.compCurvePoints, negative.compCurvePoints);
  EXPECT_TRUE(presenter.alertsShown().empty());

  PhotoshopCurve_UInt16 none(acvType::correction, std::vector<double>{}, false);
  // An empty correction yields the two header words alone, with no channel records after them.
  EXPECT_EQ(none.acvWords(), (std::vector<std::uint16_t>{4, 5}));
}

TEST(PhotoshopCurve, IdentityFileIs54Bytes) {
  PhotoshopCurve_UInt16 identity(acvType::correction, std::vector<double>(256, 0.0), false);
  std::vector<std::uint16_t> words{4, 5};
  // Each channel is a point count of 2 followed by (0, 0) and (255, 255). Five of them and the
  // header make 27 words, hence 54 bytes.
  for (int i = 0; i < 5; ++i) words.insert(words.end(), {2, 0, 0, 255, 255});
  const auto bytes = acvPacker::pack(words);
  ASSERT_EQ(bytes.size(), 54u);
  // Words are stored high byte first, so 255 becomes 0, 0xFF.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 14),
            (std::vector<std::uint8_t>{0, 4, 0, 5, 0, 2, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF}));
  // Reading it back gives the identity everywhere.
  platform::ScriptedPresenter presenter;
  const auto read = PhotoshopCurve_UInt16::load(writeBytes(bytes, "identity.acv"), &presenter);
  EXPECT_EQ(read.nChannels, 5);
  EXPECT_EQ(read.compCurvePoints, PhotoshopCurve_UInt16::identity());
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST(PhotoshopCurve, SoftProofHasElevenPointsPerChannel) {
  PhotoshopCurve_UInt16 proof(acvType::softproof, labRamp(21));
  const auto words = proof.acvWords();
  // header, composite (2 points), then red with 11 points
  ASSERT_GE(words.size(), 2u + 5 + 1 + 22);
  // The red record starts at word 7, after 2 header words and the 5 of the composite.
  EXPECT_EQ(words[7], 11);
  std::vector<std::uint16_t> inputs;
  // Word 8 is the first output and word 9 the first input, so inputs are every second word from 9.
  for (int k = 0; k < 11; ++k) inputs.push_back(words[7 + 2 + 2 * std::size_t(k)]);
  // Steps of 25.5 with the fraction cut off: 25.5 gives 25 and 76.5 gives 76.
  EXPECT_EQ(inputs, (std::vector<std::uint16_t>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255}));
  // The first point is the last resampled value's red.
  const auto last = resampleLabPairs(labRamp(21), 101).back();
  const auto xyz = labToXYZ(last.L, last.a, last.b);
  EXPECT_EQ(words[8], std::uint16_t(xyzToSRGB255(xyz.x, xyz.y, xyz.z).red));
  // Three colour channels of 1 + 22 words lie between the identity composite and an identity last
  // channel.
  EXPECT_EQ(words.size(), 2u + 5 + 3 * 23 + 5);
  // The sampled points go into the words only; the member list still holds the identity after the
  // call.
  EXPECT_EQ(proof.rCurvePoints, PhotoshopCurve_UInt16::identity());

  PhotoshopCurve_UInt16 flat(acvType::softproof, std::vector<shared::CIELab>(16, shared::CIELab(50, 0, 0)));
  // A soft proof keeps all eleven points even when their outputs are equal, while a correction
  // drops repeats.
  EXPECT_EQ(flat.acvWords()[7], 11);
  PhotoshopCurve_UInt16 empty(acvType::softproof, std::vector<shared::CIELab>{});
  // An empty ramp still writes five identity channels, unlike an empty correction.
  EXPECT_EQ(empty.acvWords().size(), 2u + 5 * 5);
}

TEST(PhotoshopCurve, ReadingFiles) {
  platform::ScriptedPresenter presenter;
  PhotoshopCurve_UInt16 written(acvType::correction, straightCurve(), false);
  const auto rgb = PhotoshopCurve_UInt16::load(writeBytes(acvPacker::pack(written.acvWords()), "rgb.acv"), &presenter);
  EXPECT_EQ(rgb.compCurvePoints, written.compCurvePoints);
  EXPECT_EQ(rgb.rCurvePoints, PhotoshopCurve_UInt16::identity());

  // Version 0x0001 is read, 0x0104 refused; CMYK files leave the composite alone.
  std::vector<std::uint16_t> cmyk{1, 6};
  // Every channel gets a middle point, so a composite that stays the identity shows that the first
  // record was not taken for it.
  for (int i = 0; i < 6; ++i) cmyk.insert(cmyk.end(), {3, 0, 0, 100, 128, 255, 255});
  const auto c = PhotoshopCurve_UInt16::load(writeBytes(acvPacker::pack(cmyk), "cmyk.acv"), &presenter);
  EXPECT_EQ(c.nChannels, 6);
  EXPECT_EQ(c.compCurvePoints, PhotoshopCurve_UInt16::identity());
  EXPECT_EQ(c.kCurvePoints, (ACVPoints{{0, 0}, {100, 128}, {255, 255}}));
  EXPECT_TRUE(presenter.alertsShown().empty());

  cmyk[0] = 0x0104;
  // The second entry is a file of zero bytes.
  const std::vector<std::vector<std::uint8_t>> refused = {acvPacker::pack(cmyk), {}};
  for (const auto& bytes : refused) {
    const auto r = PhotoshopCurve_UInt16::load(writeBytes(bytes, "bad.acv"), &presenter);
    // A refused file gives the default curve, five identity channels, and nothing of the
    // six-channel header.
    EXPECT_EQ(r.nChannels, 5);
    EXPECT_EQ(r.compCurvePoints, PhotoshopCurve_UInt16::identity());
  }
  // A missing file raises the third alert, after the two refused ones.
  PhotoshopCurve_UInt16::load(testsupport::temporaryHome() / "missing.acv", &presenter);
  ASSERT_EQ(presenter.alertsShown().size(), 3u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Can't process curve");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "not a valid acv file");
  EXPECT_EQ(presenter.alertsShown()[0].style, platform::AlertStyle::informational);

  // Cut short anywhere: never read past the data.
  const auto full = acvPacker::pack(written.acvWords());
  // The cuts fall inside the header, right after it, and within the composite record, which runs
  // to byte 70. Red is never reached and must stay the identity.
  for (std::size_t size : {1u, 2u, 3u, 4u, 5u, 6u, 9u, 20u, 41u}) {
    const auto r = PhotoshopCurve_UInt16::load(writeBytes({full.begin(), full.begin() + long(size)}, "short.acv"), &presenter);
    EXPECT_EQ(r.rCurvePoints, PhotoshopCurve_UInt16::identity()) << size;
  }
  // Still three: a shortened file raises no alert, even at one byte, while the empty file does.
  EXPECT_EQ(presenter.alertsShown().size(), 3u);
}

TEST(CubeLUT, CorrectionRows) {
  const PhotoshopCubeLUT lut(straightCurve(), 33, std::nullopt);
  ASSERT_TRUE(lut.outputCube);
  const auto lines = platform::splitLinesLF(*lut.outputCube);
  // Five header lines, 33 rows, and the empty piece after the final newline.
  ASSERT_EQ(lines.size(), 5u + 33 + 1);
  EXPECT_EQ(lines[0], "#Color Lookup Table");
  EXPECT_EQ(lines[1], "TITLE \"Velinor Color Lookup Table for 33-step Linearity Correction\"");
  EXPECT_EQ(lines[2], "LUT_1D_SIZE 33");
  EXPECT_EQ(lines[3], "DOMAIN_MIN 0.0 0.0 0.0");
  EXPECT_EQ(lines[4], "DOMAIN_MAX 1.0 1.0 1.0");
  EXPECT_EQ(lines[5], "0.0 0.0 0.0");
  // Row 16 of 32 falls at curve position 127.5, halfway between two entries, so it needs
  // interpolation to give exactly 0.5.
  EXPECT_EQ(lines[5 + 16], "0.5 0.5 0.5");
  EXPECT_EQ(lines[5 + 32], "1.0 1.0 1.0");
  EXPECT_EQ(lines.back(), "");

  const PhotoshopCubeLUT full(straightCurve(), 256, CorrectionDomain::negative);
  const auto fullLines = platform::splitLinesLF(*full.outputCube);
  // The domain comment goes in second and pushes the size line from index 2 to 3.
  EXPECT_EQ(fullLines[1], "# VLN-DOMAIN: negative");
  EXPECT_EQ(fullLines[3], "LUT_1D_SIZE 256");

  // Percent becomes a fraction held within 0 to 1, so 120 gives 1.0, while -3 and NaN give 0.0.
  // Without a size the table keeps the curve's own four rows.
  auto clamped = std::vector<double>{120, -3, NAN, 1e-3};
  const auto small = platform::splitLinesLF(*PhotoshopCubeLUT(clamped, std::nullopt, std::nullopt).outputCube);
  EXPECT_EQ(std::vector<std::string>(small.begin() + 5, small.begin() + 9),
            (std::vector<std::string>{"1.0 1.0 1.0", "0.0 0.0 0.0", "0.0 0.0 0.0", "1e-05 1e-05 1e-05"}));
  EXPECT_FALSE(PhotoshopCubeLUT(std::vector<double>{}, 33, std::nullopt).outputCube);
}

TEST(CubeLUT, SoftProofRows) {
  const PhotoshopCubeLUT proof(labRamp(21));
  const auto lines = platform::splitLinesLF(*proof.outputCube);
  EXPECT_EQ(lines[1], "TITLE \"Velinor Color Lookup Table for 256-step Soft Proof\"");
  EXPECT_EQ(lines[2], "LUT_1D_SIZE 21");
  ASSERT_EQ(lines.size(), 5u + 21 + 1);
  const auto lastLab = labRamp(21).back();
  const auto xyz = labToXYZ(lastLab.L, lastLab.a, lastLab.b);
  const auto rgb = xyzToSRGB(xyz.x, xyz.y, xyz.z);
  // The darkest sample, last in the ramp, becomes the first row, because a cube table starts at
  // input 0.
  EXPECT_EQ(lines[5], platform::shortestDescription(rgb.red) + " " + platform::shortestDescription(rgb.green) + " " +
                          platform::shortestDescription(rgb.blue));
  EXPECT_FALSE(PhotoshopCubeLUT(std::vector<shared::CIELab>{}).outputCube);
}

TEST(CubeLUT, FfmpegAppliesTheTable) {
  // A correction that is not the identity: a gamma.
  std::vector<double> curve(256);
  for (int i = 0; i < 256; ++i) curve[std::size_t(i)] = 100 * std::pow(i / 255.0, 0.6);
  const PhotoshopCubeLUT lut(curve, 33, CorrectionDomain::positive);
  const auto cube = testsupport::temporaryHome() / "correction.cube";
  platform::writeFileAtomically(cube, *lut.outputCube);
  std::vector<std::uint8_t> ramp;
  // One pixel for each 8-bit grey level, so the output lists the whole mapping.
  for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  const auto input = writeBytes(ramp, "ramp.rgb");
  const auto output = testsupport::temporaryHome() / "out.rgb";
  const auto result = curvefiles_test::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "256x1", "-i", input.string(), "-vf",
                 "lut1d=file='" + cube.string() + "'", "-f", "rawvideo", "-pix_fmt", "rgb24", output.string()});
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const auto mapped = platform::readFile(output);
  ASSERT_EQ(mapped.size(), 768u);
  // The rows, interpolated as a 1D table does.
  std::vector<double> rows;
  for (int i = 0; i < 33; ++i) {
    // Places 33 rows on 256 entries: row 1 falls at 7.97, between entries 7 and 8.
    const double b = i / 32.0 * 255;
    const auto j = std::size_t(std::floor(b));
    // At the last row j is already 255, and j + 1 would run past the curve.
    const auto k = std::min<std::size_t>(255, j + 1);
    rows.push_back((curve[j] + (curve[k] - curve[j]) * (b - double(j))) / 100);
  }
  for (int i = 0; i < 256; ++i) {
    // The reverse lookup: grey level 100 falls at 12.55, between rows 12 and 13.
    const double x = i / 255.0 * 32;
    const auto j = std::size_t(std::floor(x));
    const auto k = std::min<std::size_t>(32, j + 1);
    const double expected = (rows[j] + (rows[k] - rows[j]) * (x - double(j))) * 255;
    // Allows one 8-bit level for rounding in the tool, plus a little floating-point slack.
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(mapped[std::size_t(3 * i + c)], expected, 1.0 + 1e-9) << i;
  }
}

TEST(CubeLUT, SavePanelWritesAndWarnsOnFailure) {
  platform::ScriptedPresenter presenter;
  CurveFilesServices services;
  services.alerts = &presenter;
  services.panels = &presenter;
  const PhotoshopCubeLUT lut(straightCurve(), 33, std::nullopt);
  const auto file = testsupport::temporaryHome() / "c.cube";
  presenter.answerPanel({file});
  lut.presentSavePanel(services);
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"cube"});
  EXPECT_EQ(platform::readFileText(file), *lut.outputCube);
  presenter.answerPanel({testsupport::temporaryHome() / "missing" / "c.cube"});
  lut.presentSavePanel(services);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Could not save file");
  PhotoshopCubeLUT(std::vector<double>{}, 33, std::nullopt).presentSavePanel(services);
  // A table without text opens no panel, so only the two earlier saves are counted.
  EXPECT_EQ(presenter.panelsShown().size(), 2u);
}
