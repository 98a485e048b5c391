/*
 * Reads a scan into a working image with a display copy, writes the corrected scan, and moves
 * finished jobs' results into the window's state. A load goes from `loadScan` to `adoptLoaded`.
 * The settings in `transformations` take effect once a render of them reaches `adoptRendered`, and
 * a levels correction arrives through `adoptCalibrated`. These share `sampleImage`, `displayed`
 * and `originalUncalibratedImage`; the last one decides whether a cancelled calibration has
 * anything to restore.
 */
#include "VelinorApp/ScannedTarget/ScannedTargetSession.hpp"

#include <algorithm>
#include <cmath>

#include "VelinorApp/ScannedTarget/PerspectiveCorrection.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/image/Levels.hpp"
#include "shared/measurement/PatchSampler.hpp"

namespace app {

const std::vector<std::string>& imageFileExtensions() {
  static const std::vector<std::string> extensions{"heic", "jpeg", "jpg", "png", "tif", "tiff"};
  return extensions;
}

platform::Bitmap displayBitmap(const platform::Image& image, int maximumSide) {
  const platform::Rect e = image.extent();
  const double longest = std::max(e.width, e.height);
  platform::Image shown = image;
  // Only shrinks. A 6000 x 4001 scan with a limit of 2048 scales by about 0.341 to 2048 x 1365.67;
  // the crop then gives the bitmap whole-pixel sides.
  if (longest > maximumSide) {
    shown = image.lanczosScaled(maximumSide / longest);
    const platform::Rect s = shown.extent().integral();
    shown = shown.cropped(s);
  }
  platform::ImageContext context(platform::WorkingSpace::linear);
  return context.render(shown, platform::PixelFormat::rgba8);
}

std::variant<LoadedScan, std::string> loadScan(const std::filesystem::path& url) {
  const std::string failed = "Failed to load image from " + url.filename().string();
  platform::Image image;
  int orientation = 1;
  try {
    orientation = platform::readImageHeader(url).orientation;
    image = platform::readImage(url);
  } catch (const std::exception&) {
    return failed;
  }
  // An image without content counts as a failed read, even though nothing was thrown.
  if (image.isEmpty()) return failed;
  // Turning comes before everything else, so the display copy, the pixel sizes and all later
  // corner points refer to the upright picture.
  image = shared::PatchSampler::convertToWorkingColorSpace(image.oriented(orientation), image.sourceColorSpaceName());
  try {
    return LoadedScan{url, image, displayBitmap(image)};
  } catch (const std::exception&) {
    return std::string("Failed to render image for display");
  }
}

platform::Image calibratedImage(const platform::Image& image, const platform::LevelsParameters& levels) {
  return platform::applyLevels(image, levels);
}

std::optional<std::string> saveCorrectedScan(const platform::Image& image, const std::filesystem::path& url) {
  if (image.isEmpty() || image.extent().isInfinite()) return std::string("The corrected image could not be rendered.");
  platform::ImageWriteOptions options;
  options.type = platform::lowercased(url.extension().string()) == ".png" ? platform::ImageFileType::png
                                                                              : platform::ImageFileType::tiff;
  try {
    platform::ImageContext context(platform::WorkingSpace::linear);
    platform::writeImageFile(context, image, platform::PixelFormat::rgba16, url, options);
  } catch (const std::exception&) {
    return url.filename().string() + " could not be written.";
  }
  return std::nullopt;
}

void ScannedTargetSession::adoptLoaded(const LoadedScan& scan) {
  const platform::Rect e = scan.workingImage.extent();
  actualPixelWidth = static_cast<int>(e.width);
  actualPixelHeight = static_cast<int>(e.height);
  fileName = scan.url.stem().string();
  originalTransformImage = scan.workingImage;
  transformations = ImageTransformations{};
  sampleImage = scan.workingImage;
  // Loaded and displayed pixels coincide until something is rendered, so the map starts out as in
  // `applyTransformations`, before any step is added.
  displayed = TransformedImage{scan.workingImage, Homography{}};
  calibration.clear();
  originalUncalibratedImage.reset();
  measurements.clear();
  isProcessing = false;
}

// `sampleImage` and `displayed` change together: readings come from the first, while clicked
// corners are mapped back through the second.
void ScannedTargetSession::adoptRendered(const TransformedImage& rendered, bool calibrationWasStarted) {
  sampleImage = rendered.image;
  displayed = rendered;
  const platform::Rect e = rendered.image.extent();
  actualPixelWidth = static_cast<int>(e.width);
  actualPixelHeight = static_cast<int>(e.height);
  // The kept uncorrected image has the geometry of the earlier render. If it stayed,
  // `cancelCalibration` would put that old picture under the new display.
  if (calibrationWasStarted) clearCalibration();
  isProcessing = false;
}

bool ScannedTargetSession::setRotationAngle(double degrees) {
  if (!std::isfinite(degrees)) return false;
  transformations.rotationAngle = degrees;
  return true;
}

void ScannedTargetSession::resetTransformations() {
  transformations = ImageTransformations{};
  deSkew.reset();
}

// Works in two spaces: the upright rectangle is chosen on the display, then corners and targets
// are both mapped to loaded pixels. Nothing is rendered here, and `transformations` stays
// untouched until both solvability checks pass.
bool ScannedTargetSession::applyPerspectiveCorrection() {
  const auto& clicked = deSkew.perspectiveCorners();
  std::optional<Homography> back;
  if (displayed) back = displayed->sourceToDisplayed.inverted();
  const auto displayTargets = clicked.size() == 4
                                  ? std::optional(perspectiveTargets({clicked[0], clicked[1], clicked[2], clicked[3]}))
                                  : std::nullopt;
  // The homography is solved only as a test and its result dropped. The order of the checks
  // matters, since `displayTargets` may be dereferenced only once it is known to hold a value.
  if (!back || !displayTargets || !homography(clicked, {displayTargets->begin(), displayTargets->end()})) {
    deSkew.keepAfterFailedApply();
    return false;
  }
  // The corners go back onto the loaded image; the correction keeps their
  // upright rectangle as drawn on the display, so the turns and flips that
  // follow it in the pipeline put it back where the user saw it.
  std::vector<platform::Point> corners, targets;
  // Example: with a 1000 pixel wide scan flipped horizontally, a click at x = 100 maps back to x =
  // 900; the flip later in the pipeline returns it to 100.
  for (std::size_t k = 0; k < 4; ++k) {
    corners.push_back(back->map(clicked[k]));
    targets.push_back(back->map((*displayTargets)[k]));
  }
  // Tested again because these are different points from the clicked ones, and it is this pair
  // that `applyTransformations` will solve.
  if (!homography(corners, targets)) {
    deSkew.keepAfterFailedApply();
    return false;
  }
  transformations.hasPerspectiveCorrection = true;
  transformations.appliedPerspectiveCorners = corners;
  transformations.appliedPerspectiveTargets = targets;
  deSkew.markApplied();
  return true;
}

void ScannedTargetSession::adoptCalibrated(const platform::Image& calibrated) {
  // Only the first correction stores the uncorrected image. A second one without a clear in
  // between keeps it, so cancelling goes back to the scan before any levels.
  if (!originalUncalibratedImage) originalUncalibratedImage = sampleImage;
  sampleImage = calibrated;
  calibration.finish();
  isProcessing = false;
}

bool ScannedTargetSession::cancelCalibration() {
  // Noted before `clearCalibration`, which empties the optional and would make the answer false
  // every time.
  const bool restored = originalUncalibratedImage.has_value();
  if (restored) sampleImage = originalUncalibratedImage;
  clearCalibration();
  return restored;
}

// Leaves `sampleImage` alone: after an applied calibration the corrected pixels stay, and with the
// kept original gone they can no longer be undone by cancelling.
void ScannedTargetSession::clearCalibration() {
  calibration.clear();
  originalUncalibratedImage.reset();
}

}  // namespace app
