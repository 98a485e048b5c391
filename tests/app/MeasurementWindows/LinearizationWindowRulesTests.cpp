/*
 * Checks, without opening a window, the functions that decide what the linearization window shows
 * and what it saves. The first group feeds small lists and flags to the display rules: density,
 * the reduction to 21 entries, slider ranges and status texts. The second group covers saving,
 * from suggested names and the check of the correction type to the profile record and the files on
 * disk. The tests share no state, and those that write use folders under the temporary home.
 * Within a test the order can matter, since the profile source and the library folder are built up
 * step by step.
 */
#include "VelinorApp/MeasurementWindows/LinearizationSaving.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationWindowRules.hpp"

#include "platform/core/Files.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

using namespace app;
using shared::CIELab;
namespace fs = std::filesystem;

namespace {

// Gives each entry its own position as L*, so that after a reduction the L* values tell which
// entries were taken.
std::vector<CIELab> indexed(int n) {
  std::vector<CIELab> list;
  for (int i = 0; i < n; ++i) list.push_back(CIELab(i, 0, 0));
  return list;
}

// Turns the L* values back into positions. The cast cuts off fractions, so this reads correctly
// for entries that were picked whole; an interpolated 1.5 would come out as 1.
std::vector<int> indexesOf(const std::vector<CIELab>& list) {
  std::vector<int> out;
  for (const auto& lab : list) out.push_back(static_cast<int>(lab.L));
  return out;
}

}  // namespace

// The darkest entry decides, and an empty list gives 0 where there is no entry to take. Luminance
// comes from L* by the CIE formula, which has a straight part below L* 8 and a cube above it.
TEST(LinearizationWindowRules, MaximumDensityBranches) {
  EXPECT_EQ(maximumDensity({}), 0);
  // 7.9 lies on the straight part: 7.9 * 27 / 24389 is about 0.00875, a density of about 2.06. The
  // 95 beside it must not count.
  EXPECT_NEAR(maximumDensity({CIELab::fromL(95), CIELab::fromL(7.9)}), -std::log10(7.9 * 27.0 / 24389.0), 1e-12);
  // At exactly 8 the two parts meet: (24 / 116)^3 and 8 * 27 / 24389 are both 216 / 24389.
  EXPECT_NEAR(maximumDensity({CIELab::fromL(8)}), -std::log10(std::pow(24.0 / 116.0, 3)), 1e-12);
  EXPECT_NEAR(maximumDensity({CIELab::fromL(100)}), 0, 1e-12);
}

// Entry k of the result comes from position k * (n - 1) / 20, rounded. With 22 entries the tenth
// step falls on 10.5 and goes up to 11, so position 10 is the one left out.
TEST(LinearizationWindowRules, ReductionTo21Entries) {
  EXPECT_EQ(indexesOf(inkArrayRamp(indexed(21))), indexesOf(indexed(21)));
  // Evenly spaced from the first entry to the last, halves away from zero.
  EXPECT_EQ(indexesOf(inkArrayRamp(indexed(22))),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
  // The step is 255 / 20 = 12.75, so the positions before rounding are 12.75, 25.5, 38.25 and so
  // on, taken as 13, 26, 38.
  EXPECT_EQ(indexesOf(inkArrayRamp(indexed(256))),
            (std::vector<int>{0, 13, 26, 38, 51, 64, 77, 89, 102, 115, 128, 140, 153, 166, 179, 191, 204, 217, 230,
                              242, 255}));
  // The preview reduces every list, short ones included.
  EXPECT_EQ(indexesOf(reducedTo21Entries(indexed(11))),
            (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}));
  // A single entry is repeated to fill the 21 places, while an empty list stays empty because
  // there is nothing to repeat.
  EXPECT_EQ(indexesOf(reducedTo21Entries(indexed(1))), std::vector<int>(21, 0));
  EXPECT_TRUE(reducedTo21Entries({}).empty());
}

// The percentage divides by the number of steps less one, so that the last row is 100: row 1 of 21
// is 5. A list of one row would divide by zero and is given 0 instead.
TEST(LinearizationWindowRules, TableAndControls) {
  EXPECT_EQ(stepPercent(0, 21), 0);
  EXPECT_EQ(stepPercent(1, 21), 5);
  EXPECT_EQ(stepPercent(20, 21), 100);
  EXPECT_DOUBLE_EQ(stepPercent(1, 256), 100.0 / 255.0);
  EXPECT_EQ(stepPercent(0, 1), 0);

  // The slider may stand between whole numbers where the text field does not: 2.5 is shown as 2.
  // Without a measurement there is no count to go by, and the range ends at 5.
  const auto of21 = mainSmoothingRange(std::size_t{21});
  EXPECT_EQ(of21.maximum, 10);
  EXPECT_DOUBLE_EQ(of21.value, 2.5);
  EXPECT_EQ(of21.text, 2);
  EXPECT_EQ(mainSmoothingRange(std::nullopt).maximum, 5);

  // The expected windows are the next number of the form 2^k + 1 at or above the value: 3 stays, 4
  // becomes 5, and 100 is past 65, so it becomes 129. A value that is not a number gives 0.
  EXPECT_EQ(quadSmoothingWindow(3), 3);
  EXPECT_EQ(quadSmoothingWindow(4), 5);
  EXPECT_EQ(quadSmoothingWindow(100), 129);
  EXPECT_EQ(quadSmoothingWindow(NAN), 0);

  // Tags 1 to 4 each switch on one flag. Tag 0 and a tag outside the list both give the plain
  // flags, so an unknown menu item does not pick a curve type by accident.
  EXPECT_EQ(curveTypeFlags(0), CurveTypeFlags{});
  EXPECT_TRUE(curveTypeFlags(1).usePerceptualRendering);
  EXPECT_TRUE(curveTypeFlags(2).useSCTV);
  EXPECT_TRUE(curveTypeFlags(3).useManualCurve);
  EXPECT_TRUE(curveTypeFlags(4).useGamma22Relative);
  EXPECT_EQ(curveTypeFlags(9), CurveTypeFlags{});
}

// A refinement under way is reported with the iteration passed in, even when a correction is still
// pending. Without one, the pending correction is announced, and with neither the label is empty.
// A name alone, with the flag off, does not count as refining.
TEST(LinearizationWindowRules, RefinementStatus) {
  PendingBaseCorrection pending{{0, 100}, "Baryta", 3};
  EXPECT_EQ(refinementStatus(std::string("Baryta"), true, 4, pending), "Refining \u201cBaryta\u201d \u2014 iteration 4");
  EXPECT_EQ(refinementStatus(std::nullopt, false, 1, pending),
            "Will refine \u201cBaryta\u201d when measurements are loaded");
  EXPECT_EQ(refinementStatus(std::string("Baryta"), false, 1, std::nullopt), "");
  EXPECT_EQ(refinementStatus(std::nullopt, false, 1, std::nullopt), "");
}

TEST(LinearizationWindowRules, CalibrationTexts) {
  // The title depends on the number of warnings: none gives the step count, one and two differ in
  // the plural.
  EXPECT_EQ(calibrationTargetReportTitle(86, 0), "Calibration target read: 86 steps");
  EXPECT_EQ(calibrationTargetReportTitle(86, 1), "Calibration target read, with 1 thing to check");
  EXPECT_EQ(calibrationTargetReportTitle(86, 2), "Calibration target read, with 2 things to check");
  const auto offer = calibrationTargetOfferText(324, shared::SorvaneDNTargetMapping::byReadingOrder, 86);
  // rfind with position 0 compares at the start of the text alone, so this is a test for a prefix.
  EXPECT_EQ(offer.rfind("The file has 324 patches, matched to the printed sheet by reading order.\n\n", 0), 0u);
  EXPECT_NE(offer.find("reduced to an 86-step ramp"), std::string::npos);
  EXPECT_NE(offer.find("treated as 324 separate steps"), std::string::npos);
}

TEST(LinearizationWindowRules, ReferenceAppliedNote) {
  // Patch i gets the device value (i % distinct) * step, so values repeat once the distinct ones
  // are used up: with 11 values, patch A12 is back at 0. The result says whether the note about
  // the scale appears in the text.
  const auto noteOf = [](int patches, int distinct, int step) {
    std::map<std::string, int> device;
    for (int i = 0; i < patches; ++i) device["A" + std::to_string(i + 1)] = (i % distinct) * step;
    shared::ChartReferenceFile reference(device, std::nullopt, "GRAY", false);
    shared::ChartReferenceFile::Coverage coverage{patches, 0};
    return referenceAppliedText(reference, "chart.ti2", coverage, 11).find("Note: this reference uses a 0-100 scale") !=
           std::string::npos;
  };
  EXPECT_FALSE(noteOf(21, 21, 5));   // 0 ... 100 by 5: 21 distinct values
  EXPECT_TRUE(noteOf(40, 11, 10));   // 11 distinct values of 40, at most 100
  EXPECT_FALSE(noteOf(40, 11, 25));  // up to 250
  shared::ChartReferenceFile described({{"A1", 0}, {"A2", 100}}, std::string("Wedge"), "RGB_R", false);
  // The title of the chart gets a line of its own under the file name, and the last argument is
  // the step count that the closing sentence gives.
  const auto text = referenceAppliedText(described, "w.ti2", {2, 0}, 2);
  EXPECT_EQ(text.rfind("Reference: w.ti2\nWedge\n2 patches, 2 different values, from the RGB_R column.\n", 0), 0u);
  EXPECT_NE(text.find("\n\nThe measurements are now grouped by what was printed, giving 2 steps."), std::string::npos);
}

TEST(LinearizationSaving, NamesNotesAndTags) {
  // Lower-case .txt and .ti3 endings are taken off, one after the other if there are two, but an
  // upper-case .TXT is kept as part of the name.
  EXPECT_EQ(measurementDataFileName("wedge.ti3"), "wedge-VLN");
  EXPECT_EQ(measurementDataFileName("a.txt.ti3"), "a-VLN");
  EXPECT_EQ(measurementDataFileName("Wedge.TXT"), "Wedge.TXT-VLN");
  EXPECT_EQ(processBaseName(""), "Process");
  EXPECT_EQ(processBaseName("w.ti3"), "w.ti3");
  EXPECT_EQ(suggestedQuadName("P800-warm"), "P800-warm-linearized");
  // Here the ending is removed whatever its case, unlike in the measurement names above.
  EXPECT_EQ(suggestedQuadName("seven-ink.QUAD"), "seven-ink-linearized");
  EXPECT_EQ(suggestedQuadName(""), "linearized");
  // The first line of the notes repeats the header apart from its marks and spacing, so it is
  // dropped; otherwise the header would stand twice in the saved file. Other lines starting with #
  // stay.
  EXPECT_EQ(notesWithoutHeaderEcho("#QuadToneRIP K,C\nhand-made\n# kept", "## QuadToneRIP K,C"), "hand-made\n# kept");
  EXPECT_EQ(notesWithoutHeaderEcho("no echo", "## QuadToneRIP K"), "no echo");
  const auto notes = linearizedQuadNotes("warm tone", "w.ti3", "P800-warm");
  EXPECT_EQ(notes, "warm tone\nLinearized from measurement file: w.ti3\nand input quad file: P800-warm");
  EXPECT_EQ(linearizedQuadNotes("warm tone", "w.ti3", "P800-warm"), notes);  // rebuilt, not grown
  EXPECT_EQ(exportType(13), LinearizationExportType::chromeProfile);
  EXPECT_EQ(exportType(17), LinearizationExportType::linearizedQuad);
  // An unknown tag falls back to the linearized .quad, the same result as tag 17.
  EXPECT_EQ(exportType(-1), LinearizationExportType::linearizedQuad);
}

// The result is empty when the curve was built as the screen says. Otherwise it carries a log line
// and a text for the user, and both name the type that was built before the type it is rebuilt as,
// in either direction.
TEST(LinearizationSaving, CorrectionTypeMismatch) {
  EXPECT_FALSE(correctionTypeMismatch(CorrectionCurveType::negative, CorrectionCurveType::negative));
  const auto toPositive = correctionTypeMismatch(CorrectionCurveType::negative, wantedCorrectionType(true));
  ASSERT_TRUE(toPositive);
  EXPECT_EQ(toPositive->logLine,
            "save stopped: the curve was built as a negative correction but the screen says positive; rebuilding to "
            "match the screen");
  EXPECT_EQ(toPositive->informativeText.rfind("The curve on screen had been built as a digital-negative correction, "
                                              "which is not what this window is set to. It has been rebuilt as a "
                                              "positive correction.",
                                              0),
            0u);
  const auto toNegative = correctionTypeMismatch(CorrectionCurveType::positve, wantedCorrectionType(false));
  ASSERT_TRUE(toNegative);
  EXPECT_NE(toNegative->logLine.find("built as a positive correction but the screen says negative"), std::string::npos);
  EXPECT_NE(toNegative->informativeText.find("built as a positive correction"), std::string::npos);
  EXPECT_NE(toNegative->informativeText.find("rebuilt as a digital-negative correction"), std::string::npos);
}

TEST(LinearizationSaving, ChromeProfileKinds) {
  ChromeProfileSource source;
  source.baseName = "Baryta warm/1";
  // A fixed instant, so the ISO text can be compared in full whatever the time zone of the
  // machine: it is written in UTC.
  source.created = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
  source.correctionCurveType = CorrectionCurveType::negative;
  source.correctionCurve = std::vector<double>{0, 50, 100};
  source.targetCIELab = {CIELab::fromL(95), CIELab::fromL(10)};

  // Without channels to save, the result is a version 1 correction. Its name is kept as it stands,
  // slash included, and the fields that belong to a quad profile are left unset.
  const auto correction = makeChromeProfile(source);
  EXPECT_EQ(correction.version, 1);
  EXPECT_EQ(correction.kind, shared::SorvaneChromeProfile::Kind::correction);
  EXPECT_EQ(correction.profileName, "Baryta warm/1");
  EXPECT_EQ(correction.createdISO8601, "2023-11-14T22:13:20Z");
  EXPECT_FALSE(correction.notes);
  EXPECT_FALSE(correction.quadCurves || correction.inkList || correction.format || correction.inputs ||
               correction.linearization || correction.generator || correction.measuredLab);
  EXPECT_EQ(correction.correctionCurveType, "negative");

  // The same source is extended, not rebuilt, so the version 2 profile below differs from the
  // first because of these fields. The channels in quadToSave are what turns it into a quad
  // profile.
  source.notesText = "notes";
  source.refinesEarlierCorrection = true;
  source.smoothedMeasurements = std::vector<CIELab>{CIELab::fromL(94), CIELab::fromL(11)};
  source.quadToSave = {std::vector<double>(256, 100), std::vector<double>(256, 0), std::vector<double>(256, 5)};
  source.inkList = {"# K Curve", "# C Curve", "# LK Curve"};
  const auto quad = makeChromeProfile(source);
  EXPECT_EQ(quad.version, 2);
  EXPECT_EQ(quad.kind, shared::SorvaneChromeProfile::Kind::quad);
  // This kind passes its name through sanitizedName, and name and profileName must agree.
  EXPECT_EQ(quad.profileName, shared::SorvaneChromeProfile::sanitizedName("Baryta warm/1"));
  EXPECT_EQ(quad.name, quad.profileName);
  EXPECT_EQ(quad.notes, "notes");
  EXPECT_EQ(quad.format, "SorvaneChromeProfile");
  EXPECT_EQ(quad.mode, "grayscale");
  EXPECT_EQ(quad.generator, "Velinor-Pro");
  ASSERT_TRUE(quad.quadCurves);
  EXPECT_EQ(quad.quadCurves->size(), 3u);  // the empty channel stays among the curves
  ASSERT_TRUE(quad.inputs);
  const auto& gray = quad.inputs->at("Gray");
  EXPECT_EQ(gray.size(), 2u);  // but not among the inputs
  // The inputs are keyed by the bare ink, so "# LK Curve" is found as LK. The C channel is missing
  // because its values are all zero.
  EXPECT_TRUE(gray.count("K") && gray.count("LK"));
  ASSERT_TRUE(quad.linearization);
  // A source that refines an earlier correction is written as the second iteration.
  EXPECT_EQ(quad.linearization->iteration, 2);
  EXPECT_EQ(quad.linearization->correctionType, "negative");

  // With the correction and the smoothed readings gone there is nothing to describe, so the
  // linearization part is left out although the channels are still there.
  source.correctionCurve.reset();
  source.smoothedMeasurements.reset();
  source.refinesEarlierCorrection = false;
  EXPECT_FALSE(makeChromeProfile(source).linearization);
  // Both kinds encode, so the documents the window writes are ones the library can read.
  EXPECT_TRUE(shared::SorvaneChromeProfileLibrary::encode(quad));
  EXPECT_TRUE(shared::SorvaneChromeProfileLibrary::encode(correction));
}

// The word Curve is matched in either case, but the ink letters are not: "# K CURVE" is black and
// "# k Curve" is unknown. An unknown label, or an ink without the rest of the label, gives an
// empty name.
TEST(LinearizationSaving, GutenprintChannelFiles) {
  EXPECT_EQ(gutenprintChannelFileName("# K Curve"), "Black.xml");
  EXPECT_EQ(gutenprintChannelFileName("# K CURVE"), "Black.xml");
  EXPECT_EQ(gutenprintChannelFileName("# LLK Curve"), "LightLightBlack.xml");
  EXPECT_EQ(gutenprintChannelFileName("# k Curve"), "");
  EXPECT_EQ(gutenprintChannelFileName("# XX Curve"), "");
  EXPECT_EQ(gutenprintChannelFileName("K"), "");

  const fs::path folder = testsupport::temporaryHome() / "Baryta";
  fs::create_directories(folder);
  const std::vector<std::vector<double>> channels(3, std::vector<double>(256, 1000));
  // The return value is an error text, so an empty one means that the files were written.
  EXPECT_FALSE(writeGutenprintChannelFiles(channels, {"# K Curve", "# LK Curve", "# LLK Curve"}, folder, "Baryta"));
  for (const char* name : {"Black.xml", "LightBlack.xml", "LightLightBlack.xml"}) EXPECT_TRUE(fs::exists(folder / name));

  const fs::path other = testsupport::temporaryHome() / "Other";
  fs::create_directories(other);
  // The unknown ink stands in the middle on purpose: the channel before it shows what was already
  // written, the one after it that writing stopped there.
  const auto error = writeGutenprintChannelFiles(channels, {"# K Curve", "# XX Curve", "# LK Curve"}, other, "Other");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("XX"), std::string::npos);
  EXPECT_TRUE(fs::exists(other / "Black.xml"));        // written before the failure
  EXPECT_FALSE(fs::exists(other / "LightBlack.xml"));  // not after it
  EXPECT_TRUE(fs::is_directory(other));                // the folder itself untouched
}

TEST(LinearizationSaving, DocumentAndLibraryCopy) {
  const fs::path home = testsupport::temporaryHome();
  const fs::path library = home / "profiles";
  const fs::path elsewhere = home / "elsewhere";
  fs::create_directories(library);
  fs::create_directories(elsewhere);
  // An older file of the same name is planted in the library, so the first save shows that the
  // copy replaces it.
  platform::writeFileAtomically(library / "w.sdn", std::string_view("old"));
  const std::string text = "{\"a\": 1}";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());

  auto result = writeDocumentWithLibraryCopy(bytes, elsewhere / "w.sdn", library);
  EXPECT_FALSE(result.writeError);
  EXPECT_TRUE(result.copiedToLibrary);
  EXPECT_EQ(platform::readFileText(library / "w.sdn"), text);

  // Saving straight into the library needs no second copy, so the flag stays false although
  // nothing went wrong.
  result = writeDocumentWithLibraryCopy(bytes, library / "x.sdn", library);
  EXPECT_FALSE(result.copiedToLibrary);  // saved into the library itself
  EXPECT_TRUE(fs::exists(library / "x.sdn"));

  // The target folder does not exist. A document that could not be written must not reach the
  // library either.
  result = writeDocumentWithLibraryCopy(bytes, home / "missing" / "w.sdn", library);
  EXPECT_TRUE(result.writeError);
  EXPECT_FALSE(result.copiedToLibrary);

  // A library that cannot take the copy leaves the saved file and says why.
  result = writeDocumentWithLibraryCopy(bytes, elsewhere / "y.sdn", home / "no-such-library");
  EXPECT_FALSE(result.writeError);
  EXPECT_TRUE(result.libraryCopyError);
  EXPECT_TRUE(fs::exists(elsewhere / "y.sdn"));
}
