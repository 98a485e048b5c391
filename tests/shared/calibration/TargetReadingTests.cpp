// Targets drawn from the built-in reference, degraded the way prints and scans
// degrade, written as files, then found and read back.
#include "tests/support/TargetImages.hpp"

#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "shared/calibration/VLNCalibrationPatchTable.hpp"
#include "shared/calibration/VLNCalibrationRampAdapter.hpp"
#include "shared/calibration/VLNCalibrationTargetReader.hpp"
#include "shared/calibration/VLNPerspectiveMap.hpp"
#include "shared/calibration/VLNTargetLatticeDetector.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using calibrationtest::drawBuiltInTarget;
using calibrationtest::lightnessOfEncoded;
using calibrationtest::printedValue;
using calibrationtest::RenderedTarget;
using calibrationtest::TargetDrawing;
using shared::VLNCalibrationTargetReader;
using shared::VLNFiducialDetectionError;
using shared::VLNFiducialQuad;
using shared::VLNPoint;
using shared::VLNTargetLatticeDetector;

namespace {

using calibrationtest::Degraded;
using Degradation = Degraded (*)(const Degraded&);

// Lets scenarios without any damage go through the same call as the others.
Degraded none(const Degraded& d) { return d; }

enum class Storage { memory, tiff8, tiff16, jpeg };

// Memory scenarios get the image back untouched. The others are written to the temporary home and
// read again, so encoding and rounding losses become part of the test. The scenario's name is the
// file name, so two rows sharing a name would write to the same path when their extensions match.
platform::Image stored(const platform::Image& image, Storage storage, const std::string& name) {
  if (storage == Storage::memory) return image;
  platform::ImageWriteOptions options;
  options.type = storage == Storage::jpeg ? platform::ImageFileType::jpeg : platform::ImageFileType::tiff;
  options.jpegQuality = 0.9;
  // 8-bit TIFF as a gray scan (through Gray Gamma 2.2), 16-bit as colour.
  const auto format = storage == Storage::tiff16  ? platform::PixelFormat::rgba16
                      : storage == Storage::tiff8 ? platform::PixelFormat::gray8
                                                  : platform::PixelFormat::rgba8;
  const auto path = testsupport::temporaryHome() / (name + (storage == Storage::jpeg ? ".jpg" : ".tif"));
  platform::writeImageFile(platform::ImageContext(), image, format, path, options);
  return platform::readImage(path);
}

// One row of the test table. The last two fields have defaults so that rows for upright sheets
// without a bed can leave them out.
struct Scenario {
  const char* name;
  double dpi;
  double noiseLevels;
  bool sixteenBit;
  Degradation degrade;
  Storage storage;
  // Handed to the detector as its second argument. Whether the stage was really used is checked
  // against bedCells instead, so a row with a bed needs this set too.
  bool perspectiveStage;
  double toleranceL;  // largest |L*| error of any patch
  double bedCells = 0;
  double rotationDegrees = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class TargetReading : public testing::TestWithParam<Scenario> {};

}  // namespace

// Draws a sheet, degrades it, stores it, detects the lattice and reads the patches. Expected
// corners and tones come from the drawing and the degradation, not from the detector.
TEST_P(TargetReading, FindsTheTargetAndReadsEveryPatch) {
  const Scenario& s = GetParam();
  TargetDrawing drawing;
  drawing.dpi = s.dpi;
  drawing.noiseLevels = s.noiseLevels;
  drawing.sixteenBit = s.sixteenBit;
  drawing.bedCells = s.bedCells;
  const auto target = drawBuiltInTarget(drawing);
  const Degraded degraded = s.degrade(calibrationtest::undegraded(target));
  const platform::Image image = stored(degraded.image, s.storage, s.name);
  // A file starts at the origin wherever the picture's extent began.
  const auto origin = degraded.image.extent();
  // If the degraded extent began at x = -40, a corner at x = 100 in memory would lie at 140 in the
  // file.
  const auto fiducials = s.storage == Storage::memory ? degraded.fiducials(target)
                                                      : degraded.fiducials(target).offsetBy(-origin.x, -origin.y);

  const auto detection = VLNTargetLatticeDetector().detect(image, s.perspectiveStage);
  // 5% of the pitch is 3.75 pixels at 300 dpi and 7.5 at 600.
  const double near = 0.05 * target.pitch;
  // Corners are compared by index, so a quad in the right place but turned by a quarter or half
  // turn fails as well.
  const auto expected = fiducials.clockwisePoints();
  const auto found = detection.fiducials.clockwisePoints();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(found[i].x, expected[i].x, near) << "corner " << i;
    EXPECT_NEAR(found[i].y, expected[i].y, near) << "corner " << i;
  }
  EXPECT_GT(detection.confidence, 0.3);
  EXPECT_EQ(detection.usedPerspectiveStage, s.bedCells > 0);
  // The upsideDown600jpeg row expects an angle of 0 here: a half turn shows in the order of the
  // corners, not in rotationDegrees.
  if (!detection.usedPerspectiveStage) {
    EXPECT_NEAR(detection.rotationDegrees, s.rotationDegrees, 0.1);
    EXPECT_NEAR(detection.cellPitch.width, target.pitch, 0.02 * target.pitch);
  }
  if (s.rotationDegrees != 0) {
    ASSERT_EQ(detection.notes.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test. The text is
    // fixed at 3.0, so a row with another angle would need another check.
    EXPECT_EQ(detection.notes[0].rfind("The target sits 3.0", 0), 0u) << detection.notes[0];
  }
  if (detection.usedPerspectiveStage) {
    ASSERT_FALSE(detection.notes.empty());
    EXPECT_EQ(detection.notes[0], "Found through a perspective stage \u2014 the image is a photograph rather than a "
                                  "flat scan.");
  }

  // The reader gets the detected quad, not the expected one, so errors in corner placement also
  // count against the L* tolerance.
  const auto result = VLNCalibrationTargetReader().read(image, detection.fiducials);
  ASSERT_EQ(result.patches.size(), 324u);
  EXPECT_TRUE(result.allPatchesInsideImage());
  // Only the largest error is kept, so a bad reading yields one message naming its patch instead
  // of up to 324.
  double worst = 0;
  std::int64_t worstId = -1;
  for (const auto& m : result.patches) {
    // The wanted lightness follows the path of the print: dv8 to printed value, then the tone
    // change of the degradation, then L*.
    const double want = lightnessOfEncoded(degraded.value(printedValue(m.patch.dv8)));
    const double error = std::abs(m.lab.L - want);
    if (error > worst) {
      worst = error;
      worstId = m.patch.id;
    }
  }
  EXPECT_LE(worst, s.toleranceL) << "patch " << worstId;

  // The reading makes a consistent table and ramps.
  const auto table = shared::VLNCalibrationPatchTable::fromReadResult(
      result, shared::VLNCalibrationPatchTable::Source::flatbedScan);
  const auto ramp = shared::VLNCalibrationRampAdapter::centreRamp(table);
  // The centre holds the multiples of 3 from 0 to 255, which makes 255 / 3 + 1 = 86 steps.
  EXPECT_EQ(ramp.stepCount(), 86);
  EXPECT_NEAR(ramp.quality.paperWhiteL, lightnessOfEncoded(degraded.value(printedValue(255))), s.toleranceL);
  EXPECT_LT(ramp.quality.borderResidualRMS, 3.0);
}

// Names also become test names, so they must be unique and use only letters, digits or
// underscores. Tolerances widen from 0.5 L* for undamaged sheets to 1.5 for the JPEG and skewed
// rows.
INSTANTIATE_TEST_SUITE_P(
    Scans, TargetReading,
    testing::Values(Scenario{"clean300", 300, 0, false, none, Storage::memory, false, 0.5},
                    Scenario{"clean600tiff16", 600, 0, true, none, Storage::tiff16, false, 0.5},
                    Scenario{"noisyBlurred300tiff8", 300, 8, false, calibrationtest::blurred, Storage::tiff8, false, 1.0},
                    Scenario{"gamma300jpeg", 300, 3, false, calibrationtest::gammaChanged, Storage::jpeg, false, 1.5},
                    Scenario{"rotated300tiff16", 300, 0, true, calibrationtest::rotated3, Storage::tiff16, false, 1.0, 0, 3},
                    Scenario{"upsideDown600jpeg", 600, 3, false, calibrationtest::upsideDown, Storage::jpeg, false, 1.5},
                    Scenario{"skewedPhoto300", 300, 2, false, calibrationtest::skewed, Storage::tiff8, true, 1.5, 1.5}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Drawn and encoded outside this system: the target supersampled at 100 pixels
// per inch, turned 2 degrees clockwise, as an untagged 8-bit gray PNG.
TEST(TargetReadingFixture, ReadsAnIndependentlyMadeFile) {
  // Since drawBuiltInTarget is not involved, an error common to the drawing code and the reader
  // can show up here. No corner positions are known, so angle, pitch and tones are checked
  // instead.
  const auto image = platform::readImage(testsupport::fixturesDir() / "calibration" / "target-100ppi-turned2cw.png");
  const auto detection = VLNTargetLatticeDetector().detect(image, false);
  EXPECT_NEAR(detection.rotationDegrees, -2, 0.1);
  // 100 pixels per inch times cells of 0.25 inch gives 25 pixels; the negative angle above means
  // clockwise.
  EXPECT_NEAR(detection.cellPitch.width, 25, 0.5);
  const auto result = VLNCalibrationTargetReader().read(image, detection.fiducials);
  double worst = 0;
  for (const auto& m : result.patches)
    worst = std::max(worst, std::abs(m.lab.L - lightnessOfEncoded(printedValue(m.patch.dv8))));
  EXPECT_LE(worst, 1.0);
  EXPECT_TRUE(result.allPatchesInsideImage());
}
