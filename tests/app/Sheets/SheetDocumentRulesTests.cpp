/*
 * Checks the rules a sheet document computes from its settings: which profile and process kind
 * apply to a tile, how proof ramps are merged and read, how large the raster is, and where trim
 * marks and clearances fall. Each test builds its values in memory and compares exact results, so
 * a changed constant or rounding rule shows up here. Only the caption test touches process-wide
 * state, the time zone.
 */
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/TrimMarks.hpp"
#include "tests/app/Sheets/SheetPrinters.hpp"

#include "platform/core/Dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace app;

namespace {

PlacedImage image() { return PlacedImage(UUID(), "/a.tif", Rect{0, 0, 100, 50}); }

TileProfile profile(const std::string& name, ProcessKind kind) {
  TileProfile p;
  p.name = name;
  p.processKind = kind;
  return p;
}

std::vector<double> lightness(const std::vector<CIELab>& ramp) {
  std::vector<double> result;
  for (const CIELab& lab : ramp) result.push_back(lab.L);
  return result;
}

}  // namespace

// In a positive print the sheet's default profile wins, the tile's own profile is ignored, and the
// kind is positive even when that default profile says negative. On negative film the tile's own
// profile comes first; with no profile at either level, defaultProcessKind decides.
TEST(SheetDocumentRules, EffectiveProfileAndProcessKindFollowTheOutputMode) {
  SheetDocument document;
  PlacedImage own = image();
  own.profile = profile("own", ProcessKind::negative);
  document.layout.outputMode = SheetOutputMode::positivePrint;
  EXPECT_FALSE(document.effectiveProfile(own));
  EXPECT_EQ(document.effectiveProcessKind(own), ProcessKind::positive);
  document.defaultProfile = profile("sheet", ProcessKind::negative);
  EXPECT_EQ(document.effectiveProfile(own)->name, "sheet");
  EXPECT_EQ(document.effectiveProcessKind(own), ProcessKind::positive);

  document.layout.outputMode = SheetOutputMode::negativeFilm;
  EXPECT_EQ(document.effectiveProfile(own)->name, "own");
  document.defaultProfile.reset();
  document.defaultProcessKind = ProcessKind::positive;
  EXPECT_FALSE(document.effectiveProfile(image()));
  EXPECT_EQ(document.effectiveProcessKind(image()), ProcessKind::positive);
  EXPECT_EQ(document.effectiveProcessKind(own), ProcessKind::negative);
}

TEST(SheetDocumentRules, PositiveAndColourPositiveOutput) {
  SheetLayout layout;
  EXPECT_FALSE(layout.isPositiveOutput());
  layout.outputMode = SheetOutputMode::qtrPositive;
  layout.pixelColorMode = PixelColorMode::appManagedRGB;
  EXPECT_TRUE(layout.isPositiveOutput());
  EXPECT_FALSE(layout.isColorPositive());
  layout.outputMode = SheetOutputMode::positivePrint;
  EXPECT_TRUE(layout.isColorPositive());
  layout.pixelColorMode = PixelColorMode::grayGamma22;
  EXPECT_FALSE(layout.isColorPositive());
}

TEST(SheetDocumentRules, IdentityEditsAreExact) {
  ImageEdits edits;
  EXPECT_TRUE(edits.isIdentity());
  // Neutral levels and an empty curve still count as no edit, so identity depends on the values,
  // not on whether the optionals are set. A single curve point breaks it, even at the origin.
  edits.levels = Levels{0, 1, 1, 0, 1};
  edits.toneCurve = std::vector<Point>{};
  EXPECT_TRUE(edits.isIdentity());
  edits.levels->gamma = 1.0001;
  EXPECT_FALSE(edits.isIdentity());
  edits = ImageEdits();
  edits.toneCurve = std::vector<Point>{{0, 0}};
  EXPECT_FALSE(edits.isIdentity());
  edits = ImageEdits();
  edits.shadows = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(edits.isIdentity());
}

TEST(SheetDocumentRules, CombinedRampTakesLightnessFromTargetAndTintFromMeasured) {
  const std::vector<CIELab> target = {{5, 0, 0}, {95, 0, 0}, {50, 0, 0}, {72, 0, 0}, {28, 0, 0}};
  const std::vector<CIELab> measured = {{10, 3, 30}, {90, 1, 10}, {50, 2, 20}};
  // Five target samples meet three measured ones, so measured is read at positions 0, 0.5, 1, 1.5
  // and 2 of its light-to-dark order. Halves round up, which gives the tints 10, 20, 20, 30, 30.
  const auto combined = SoftProofRamps::combinedRamp(target, measured);
  EXPECT_EQ(lightness(combined), (std::vector<double>{95, 72, 50, 28, 5}));
  std::vector<double> tints;
  for (const CIELab& lab : combined) tints.push_back(lab.b);
  // Measured samples 0, 1, 1, 2, 2, lightest first.
  EXPECT_EQ(tints, (std::vector<double>{10, 20, 20, 30, 30}));

  EXPECT_EQ(lightness(SoftProofRamps::combinedRamp({}, measured)), (std::vector<double>{90, 50, 10}));
  // With nothing measured, the target comes back in the order given, not sorted.
  EXPECT_EQ(SoftProofRamps::combinedRamp(target, {}), target);
  EXPECT_TRUE(SoftProofRamps::combinedRamp({}, {}).empty());
  EXPECT_EQ(SoftProofRamps::combinedRamp({{60, 0, 0}, {40, 0, 0}}, {{50, 4, 5}}),
            (std::vector<CIELab>{{60, 4, 5}, {40, 4, 5}}));
}

TEST(SheetDocumentRules, PredictedLabInterpolatesOnTheCombinedRamp) {
  // The first member, measured, is empty, so only the target counts. Sorted to 95, 50, 5, it puts
  // tone 0.75 halfway between 95 and 50, which is 72.5. Tones outside 0 to 1 are clamped, and NaN
  // gives the light end.
  SoftProofRamps ramps{{}, {{5, 0, 0}, {95, 0, 0}, {50, 0, 0}}};
  const std::vector<std::pair<double, double>> cases = {{1, 95}, {0.75, 72.5}, {0.5, 50}, {0, 5},
                                                        {-3, 5}, {7, 95}};
  for (const auto& [tone, L] : cases) EXPECT_DOUBLE_EQ(ramps.predictedLab(tone)->L, L) << tone;
  EXPECT_FALSE(SoftProofRamps().predictedLab(0.5));
  EXPECT_EQ(SoftProofRamps({{{40, 1, 2}}, {}}).predictedLab(0.2), (CIELab{40, 1, 2}));
  EXPECT_DOUBLE_EQ(ramps.predictedLab(std::numeric_limits<double>::quiet_NaN())->L, 95);
}

TEST(SheetDocumentRules, RasterByteCountAt720PixelsPerInch) {
  SheetLayout layout;
  // The default sheet is 612 × 792 points, and 720 pixels per inch is 10 pixels per point; each
  // pixel takes two bytes.
  EXPECT_EQ(layout.rasterByteCount(), 6120LL * 7920 * 2);
  layout.use16BitOutput = false;
  EXPECT_EQ(layout.rasterByteCount(), 6120LL * 7920);
  layout.paperSize = {595.28, 841.89};  // A4: 5952.8 and 8418.9 pixels round to 5953 × 8419
  EXPECT_EQ(layout.rasterByteCount(), 5953LL * 8419);
  layout.paperSize = {std::numeric_limits<double>::quiet_NaN(), 792};
  EXPECT_EQ(layout.rasterByteCount(), 0);
}

TEST(SheetDocumentRules, CaptionLinesUseTheGivenDate) {
  // The caption prints local time, so the zone is fixed first. tzset makes the C library reread
  // TZ, which is needed again after unsetenv.
  setenv("TZ", "UTC", 1);
  tzset();
  const ChartCaption caption{"Step wedge", "PK7-matte", 12, ""};
  const auto date = platform::dateFromSecondsSince1970(1700000000);  // 2023-11-14 22:13:20 UTC
  const auto lines = caption.lines(date);
  EXPECT_EQ(lines[0], "Step wedge");
  EXPECT_EQ(lines[1], "PK7-matte.quad  |  Page 12  |  2023-11-14 22:13");
  EXPECT_EQ(lines[2], "");
  unsetenv("TZ");
  tzset();
}

TEST(SheetDocumentRules, TrimMarkSegments) {
  const Rect r{0, 0, 100, 50};
  const std::vector<LineSegment> crosshair = {
      {{-9, 0}, {9, 0}},    {{0, -9}, {0, 9}},    {{91, 0}, {109, 0}},  {{100, -9}, {100, 9}},
      {{-9, 50}, {9, 50}},  {{0, 41}, {0, 59}},   {{91, 50}, {109, 50}}, {{100, 41}, {100, 59}}};
  EXPECT_EQ(segments(TrimMarkStyle::crosshair, r, 1, 0), crosshair);
  // The third argument scales the 9-point arms and the fourth pushes each corner outward. Corner
  // (0, 0) moves to (-3, -3) with arms of 18, so x runs from -21 to 15.
  const auto pushed = segments(TrimMarkStyle::crosshair, r, 2, 3);
  EXPECT_EQ(pushed[0], (LineSegment{{-21, -3}, {15, -3}}));
  EXPECT_EQ(pushed[7], (LineSegment{{103, 35}, {103, 71}}));
  EXPECT_TRUE(segments(TrimMarkStyle::none, r, 1, 0).empty());
  const std::vector<LineSegment> outline = {
      {{0, 0}, {100, 0}}, {{100, 0}, {100, 50}}, {{100, 50}, {0, 50}}, {{0, 50}, {0, 0}}};
  EXPECT_EQ(segments(TrimMarkStyle::line, r, 5, 7), outline);
}

TEST(SheetDocumentRules, ClearanceInsets) {
  SheetLayout layout;
  PlacedImage tile = image();
  tile.margins = {10, 10, 10, 10};
  tile.markStyle = TrimMarkStyle::crosshair;
  // Each side is the larger of the border, 18, and margin plus crosshair arm, 10 + 9 = 19. The
  // profile label then adds 20 at the bottom and the caption another 22.
  EXPECT_EQ(tile.clearanceInsets(layout, 18), (MarginInsets{19, 19, 19, 19}));
  layout.showProfileLabels = true;
  EXPECT_EQ(tile.clearanceInsets(layout, 18), (MarginInsets{19, 19, 39, 19}));
  tile.chartCaption = ChartCaption{"t", "q", 1, "a"};
  EXPECT_EQ(tile.clearanceInsets(layout, 18), (MarginInsets{19, 19, 61, 19}));

  PlacedImage turned = image();
  // The label strip turns with the image but margins do not: left stays 5 while the 14 points move
  // to the right at -1 and to the top at 6, which counts as 2.
  turned.rotationQuarterTurns = -1;
  turned.margins.left = 5;
  EXPECT_EQ(turned.clearanceInsets(layout, 0), (MarginInsets{0, 5, 0, 14}));
  turned.rotationQuarterTurns = 6;
  EXPECT_EQ(turned.clearanceInsets(layout, 0), (MarginInsets{14, 5, 0, 0}));

  PlacedImage negative = image();
  // A negative margin counts as 0; otherwise the left side would be 14 - 4 = 10.
  negative.margins.left = -4;
  negative.rotationQuarterTurns = 1;
  EXPECT_EQ(negative.clearanceInsets(layout, 0).left, 14);
}

TEST(SheetDocumentRules, ImageClearancesUseTheSheetBorder) {
  SheetDocument document;
  PlacedImage a = image();
  a.margins = {1, 2, 3, 4};
  document.images = {a, image()};
  // 0.25 inch is 18 points and outweighs these margins. A negative border counts as 0, so the
  // margins alone remain.
  document.layout.borderInches = 0.25;
  EXPECT_EQ(document.imageClearances(), (std::vector<MarginInsets>{{18, 18, 18, 18}, {18, 18, 18, 18}}));
  document.layout.borderInches = -1;
  EXPECT_EQ(document.imageClearances(), (std::vector<MarginInsets>{{1, 2, 3, 4}, {0, 0, 0, 0}}));
}

TEST(SheetDocumentRules, WithNewIDChangesOnlyTheIdentifier) {
  PlacedImage original = image();
  original.profile = profile("p", ProcessKind::negative);
  original.rotationQuarterTurns = 2;
  const PlacedImage first = original.withNewID(), second = original.withNewID();
  EXPECT_NE(first.id(), original.id());
  EXPECT_NE(first.id(), second.id());
  EXPECT_NE(first, original);
  // Equality once the original id is put back shows that withNewID copied the other members
  // unchanged.
  PlacedImage rebuilt(original.id(), first.sourceURL, first.frame, first.edits);
  rebuilt.profile = first.profile;
  rebuilt.rotationQuarterTurns = first.rotationQuarterTurns;
  EXPECT_EQ(rebuilt, original);
}
