/*
 * Drives a scan session without a window: load, turn, straighten, calibrate, save and cancel. The
 * session holds the images, transformations, calibration and readings, while free functions
 * render, calibrate, load and save; their image results enter the session through its adopt calls.
 * Each render starts from the original transform image with the full set of transformations, so a
 * turn and a perspective correction are not stacked on an earlier rendering. Loading and saving
 * report failure through their return values, which the tests inspect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "VelinorApp/ScannedTarget/LevelsCalibration.hpp"
#include "VelinorApp/ScannedTarget/ScannedTargetSession.hpp"
#include "platform/core/Files.hpp"
#include "platform/image/ImageLimits.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/support/TemporaryHome.hpp"

using app::ScannedTargetSession;
using platform::Point;

namespace {

// A 60 × 40 scan: a dark square in the top-left quarter on light paper.
platform::Bitmap scanBitmap() {
  platform::Bitmap b{60, 40, platform::PixelFormat::rgba8, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // Paper runs from 150 at the left edge to 209 at the right, within a byte, so a mirrored or
      // turned picture reads differently from the original.
      const std::uint8_t v = (x < 20 && y < 15) ? 30 : static_cast<std::uint8_t>(150 + x);
      for (std::uint8_t c : {v, v, v, std::uint8_t{255}}) b.data.push_back(c);
    }
  return b;
}

app::LoadedScan loadedScan() {
  const auto image = platform::Image::fromBitmap(scanBitmap());
  // The path is not opened here; it supplies the name, "Wedge21" once folder and extension are
  // dropped.
  return {"/scans/Wedge21.tif", image, {}};
}

// Averages the one-pixel square centred on p, so callers pass pixel centres: {50.5, 30.5} covers x
// 50 to 51 and reads paper value 200 of 255. Red alone is enough because the scan is gray.
double grayAt(const platform::Image& image, Point p) {
  platform::ImageContext context;
  return context.areaAverage(image, {p.x - 0.5, p.y - 0.5, 1, 1}).red;
}

platform::ImageWriteOptions writeAs(platform::ImageFileType type) {
  platform::ImageWriteOptions options;
  options.type = type;
  return options;
}

}  // namespace

TEST(ScannedTargetSession, LoadResetsTransformationsCalibrationAndReadings) {
  ScannedTargetSession s;
  // Leftovers from earlier work, which adopting a new scan must clear.
  s.measurements.push_back({50, 0, 0});
  s.transformations.rotationAngle = 90;
  s.calibration.start("95", "50", "10");
  s.adoptLoaded(loadedScan());
  EXPECT_EQ(s.fileName, "Wedge21");
  EXPECT_EQ(s.actualPixelWidth, 60);
  EXPECT_TRUE(s.measurements.empty());
  EXPECT_EQ(s.transformations.rotationAngle, 0);
  EXPECT_EQ(s.calibration.calibrationState(), app::CalibrationState::notStarted);
  EXPECT_FALSE(s.setRotationAngle(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(s.setRotationAngle(std::nan("")));
  EXPECT_TRUE(s.setRotationAngle(12.5));
  EXPECT_EQ(s.transformations.rotationAngle, 12.5);
}

TEST(ScannedTargetSession, CornersClickedAfterATurnAreMappedBack) {
  ScannedTargetSession s;
  s.adoptLoaded(loadedScan());
  s.transformations.rotationAngle = 90;
  const auto turned = app::applyTransformations(*s.originalTransformImage, s.transformations);
  s.adoptRendered(turned, false);
  // The corner points below rely on this extent: 60 × 40 turned by 90 degrees is 40 × 60, with its
  // origin still at zero.
  ASSERT_EQ(turned.image.extent(), (platform::Rect{0, 0, 40, 60}));

  // The corners of the whole displayed image: already upright, so the
  // correction must leave the display as it is.
  s.deSkew.start();
  // Corners go top left, top right, bottom right, bottom left, with y pointing up. Each recorded
  // corner is followed by continueSelection() to move on to the next.
  for (Point p : {Point{0, 60}, Point{40, 60}, Point{40, 0}, Point{0, 0}}) {
    ASSERT_TRUE(s.deSkew.recordCorner(p));
    s.deSkew.continueSelection();
  }
  // The corners were picked on the turned display, but the correction is rendered from the
  // unturned scan, so they have to be mapped back first. Taken as they stand, {0, 60} would lie
  // outside the 60 × 40 original.
  ASSERT_TRUE(s.applyPerspectiveCorrection());
  EXPECT_EQ(s.deSkew.deSkewState(), app::DeSkewState::correctionApplied);
  const auto corrected = app::applyTransformations(*s.originalTransformImage, s.transformations);
  EXPECT_NEAR(corrected.image.extent().width, 40, 0.5);
  EXPECT_NEAR(corrected.image.extent().height, 60, 0.5);
  // Points spread over the picture catch a flip or a turn that the size alone would not show; 0.02
  // allows about 5 of 255 levels of resampling error.
  for (Point p : {Point{5.5, 50.5}, Point{35.5, 55.5}, Point{20.5, 10.5}, Point{35.5, 2.5}})
    EXPECT_NEAR(grayAt(corrected.image, p), grayAt(turned.image, p), 0.02) << p.x << "," << p.y;

  // Two corners on one point: refused, the corners kept for a redo.
  s.deSkew.start();
  for (Point p : {Point{0, 60}, Point{0, 60}, Point{40, 0}, Point{0, 0}}) {
    ASSERT_TRUE(s.deSkew.recordCorner(p));
    s.deSkew.continueSelection();
  }
  // The earlier, valid correction must stay in force when the new one is refused.
  const auto before = s.transformations.appliedPerspectiveCorners;
  EXPECT_FALSE(s.applyPerspectiveCorrection());
  EXPECT_EQ(s.deSkew.perspectiveCorners().size(), 4u);
  EXPECT_TRUE(s.deSkew.isSelecting());
  EXPECT_EQ(s.transformations.appliedPerspectiveCorners, before);
}

TEST(ScannedTargetSession, CalibrationAppliesAndResetsAndSavesOnlyWhenCompleted) {
  const auto home = testsupport::temporaryHome();
  ScannedTargetSession s;
  s.adoptLoaded(loadedScan());
  EXPECT_FALSE(s.canSaveCorrectedScan());
  ASSERT_TRUE(s.calibration.start("95", "50", "10"));
  const auto original = *s.sampleImage;
  // The levels come straight from lightness numbers, so no patch has to be sampled here.
  const auto levels = app::levelsFromCalibration(92, 48, 14, 95, 50, 10);
  s.adoptCalibrated(app::calibratedImage(*s.sampleImage, levels));
  EXPECT_TRUE(s.canSaveCorrectedScan());
  EXPECT_NE(grayAt(*s.sampleImage, {50.5, 30.5}), grayAt(original, {50.5, 30.5}));

  // The extension picks the format whatever its case. The 8-bit scan is written with 16 bits per
  // component, which leaves room for the finer steps the levels produce.
  for (const char* name : {"scan-calibrated.PNG", "scan-calibrated.tif"}) {
    const auto path = home / name;
    EXPECT_EQ(app::saveCorrectedScan(*s.sampleImage, path), std::nullopt);
    const auto header = platform::readImageHeader(path);
    EXPECT_EQ(header.format, std::string(name).ends_with("PNG") ? "png" : "tiff");
    EXPECT_EQ(header.bitsPerComponent, 16);
    EXPECT_TRUE(header.hasAlpha);
    EXPECT_TRUE(header.profileName.has_value());
  }
  // The folder does not exist, so the save returns an error where success returns nullopt.
  EXPECT_TRUE(app::saveCorrectedScan(*s.sampleImage, home / "missing" / "x.tif").has_value());

  EXPECT_TRUE(s.cancelCalibration());
  // Comparing nodes shows that cancelling puts back the very same image, not a new rendering that
  // merely looks alike.
  EXPECT_EQ(s.sampleImage->node(), original.node());
  EXPECT_FALSE(s.canSaveCorrectedScan());

  // A re-render after a started calibration drops it and keeps the new image.
  s.calibration.start("95", "50", "10");
  s.transformations.isFlippedHorizontal = true;
  s.adoptRendered(app::applyTransformations(*s.originalTransformImage, s.transformations), true);
  EXPECT_EQ(s.calibration.calibrationState(), app::CalibrationState::notStarted);
}

TEST(ScannedTargetSession, LoadFailuresNameTheFile) {
  const auto home = testsupport::temporaryHome();
  const auto bad = home / "broken.tif";
  // A little-endian TIFF signature followed by three bytes, too few for the four-byte directory
  // offset that must come next.
  platform::writeFileAtomically(bad, std::vector<std::uint8_t>{'I', 'I', 42, 0, 1, 2, 3});
  const auto truncated = home / "cut.png";
  const auto png = platform::encodeImage(scanBitmap(), writeAs(platform::ImageFileType::png));
  // Half of a valid PNG: its signature is intact, so the failure comes from the data that is cut
  // off.
  platform::writeFileAtomically(truncated, std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2));
  const auto jpegAsTif = home / "other.tif";
  platform::writeFileAtomically(jpegAsTif, platform::encodeImage(scanBitmap(), writeAs(platform::ImageFileType::jpeg)));

  EXPECT_EQ(std::get<std::string>(app::loadScan(bad)), "Failed to load image from broken.tif");
  EXPECT_EQ(std::get<std::string>(app::loadScan(home / "none.jpg")), "Failed to load image from none.jpg");
  const auto cut = app::loadScan(truncated);
  ASSERT_TRUE(std::holds_alternative<std::string>(cut));
  // The content decides the decoder, not the extension.
  const auto other = app::loadScan(jpegAsTif);
  ASSERT_TRUE(std::holds_alternative<app::LoadedScan>(other));
  EXPECT_EQ(std::get<app::LoadedScan>(other).displayBitmap.width, 60);

  // A picture over the pixel limit is refused before its pixels are read.
  const auto fine = home / "fine.png";
  platform::writeFileAtomically(fine, png);
  // The picture has 60 × 40 = 2400 pixels, well over 100.
  platform::ImageLimits::setMaximumPixelCount(100);
  const auto over = app::loadScan(fine);
  // The limit is shared by the whole process. It is restored before the assertions, because a
  // failing ASSERT leaves the test at once and would keep the low limit for later tests.
  platform::ImageLimits::setMaximumPixelCount(platform::ImageLimits::defaultMaximumPixelCount);
  ASSERT_TRUE(std::holds_alternative<std::string>(over));
  EXPECT_EQ(std::get<std::string>(over).rfind("Failed to ", 0), 0u) << std::get<std::string>(over);
  // The same file opens under the normal limit, so the refusal came from the limit and not from
  // the file.
  EXPECT_TRUE(std::holds_alternative<app::LoadedScan>(app::loadScan(fine)));
}
