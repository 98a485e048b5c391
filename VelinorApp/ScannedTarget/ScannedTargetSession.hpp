#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VelinorApp/ScannedTarget/DeSkewSelection.hpp"
#include "VelinorApp/ScannedTarget/ScanCalibration.hpp"
#include "VelinorApp/ScannedTarget/TransformationPipeline.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "shared/measurement/CIELab.hpp"

namespace app {

// The file types the window opens, lower case.
const std::vector<std::string>& imageFileExtensions();

// A scan read, turned as its orientation tag says, with a display copy.
struct LoadedScan {
  std::filesystem::path url;
  platform::Image workingImage;
  platform::Bitmap displayBitmap;
};

// Reads a scan and renders its display copy, off the main thread; the
// "Failed to …" text on failure. The whole picture is decoded once here, so a
// truncated or corrupt file fails now rather than while sampling.
std::variant<LoadedScan, std::string> loadScan(const std::filesystem::path& url);

// An sRGB bitmap of the image no larger than `maximumSide` pixels either
// way (the full size when smaller); throws platform::ImageError.
platform::Bitmap displayBitmap(const platform::Image& image, int maximumSide = 2048);

// The scan corrected by the levels, in linear light.
platform::Image calibratedImage(const platform::Image& image, const platform::LevelsParameters& levels);

// Writes the corrected scan as 16-bit RGBA sRGB with its profile: PNG when
// the extension is "png" in any case, else TIFF. The "Could Not Save"
// informative text on failure.
std::optional<std::string> saveCorrectedScan(const platform::Image& image, const std::filesystem::path& url);

// The state of the scanned-target window: the scan as loaded and as shown,
// the transformations, the four-corner selection, the calibration and the
// readings. The window runs its jobs and shows what it says; every rule
// lives here.
class ScannedTargetSession {
 public:
  int actualPixelWidth = 0;
  int actualPixelHeight = 0;
  std::vector<shared::CIELab> measurements;
  std::string fileName = "-SMT";
  ScanCalibration calibration;
  DeSkewSelection deSkew;
  ImageTransformations transformations;
  std::optional<platform::Image> originalTransformImage;
  // What the sampler reads: the displayed image, or its calibrated form.
  std::optional<platform::Image> sampleImage;
  std::optional<platform::Image> originalUncalibratedImage;
  // The transformed image and where the loaded image's pixels went.
  std::optional<TransformedImage> displayed;
  bool isProcessing = false;

  // A finished load: the transformations, calibration and readings start over.
  void adoptLoaded(const LoadedScan& scan);
  // A finished re-render; a calibration running or applied when it was asked
  // for is dropped.
  void adoptRendered(const TransformedImage& rendered, bool calibrationWasStarted);

  // Sets the fine rotation; a non-finite value keeps the old angle.
  bool setRotationAngle(double degrees);
  void resetTransformations();

  // Takes the four clicked corners (on the displayed image) into the
  // transformation, mapped back onto the loaded image so that earlier turns,
  // flips and corrections are undone first. False, with the corners kept,
  // when they give no solvable correction.
  bool applyPerspectiveCorrection();

  // A reading outside calibration.
  void addMeasurement(const shared::CIELab& lab) { measurements.push_back(lab); }

  // The calibration's corrected image is in place.
  void adoptCalibrated(const platform::Image& calibrated);
  // Drops the calibration and brings back the uncorrected scan; true when
  // the sampled image changed.
  bool cancelCalibration();
  // Drops the calibration, keeping the image shown.
  void clearCalibration();
  bool canSaveCorrectedScan() const {
    return calibration.calibrationState() == CalibrationState::completed && sampleImage.has_value();
  }
};

}  // namespace app
