/*
 * Holds the opened image, the correction curve and the two measured ramps, and derives labels,
 * previews and output images from them on request. Opening an image, importing a file and the
 * update handlers each replace only their own part of the state, so a curve outlives a change of
 * image. Previews work on previewCIImage, while fullNegative() renders from ciImage. Soft proofs
 * run through the shared filter, whose inputs are overwritten each time.
 */
#include "VelinorApp/Negatives/DigitalNegativeModel.hpp"

#include "VelinorApp/Negatives/PreviewImage.hpp"
#include "VelinorApp/Negatives/PreviewRamps.hpp"

#include <algorithm>

namespace app {

int DigitalNegativeModel::previewMode() const {
  if (!selectedSegment || *selectedSegment < 0 || *selectedSegment > 4) return 2;
  return *selectedSegment;
}

std::string DigitalNegativeModel::curveLabelText() const {
  // The name shows only alongside a non-empty curve, so a leftover name cannot suggest a
  // correction that is not applied.
  if (curveName && correctionCurve && !correctionCurve->empty()) return "Curve: " + *curveName;
  return "Curve: none (straight negative)";
}

std::string DigitalNegativeModel::saveButtonTitle() const {
  return previewMode() >= 3 ? "Save Soft Proof" : "Save Negative";
}

// Only the curved negative and the corrected proof can be saved, the latter only once it has a
// ramp. Modes 0, 1 and 3 are for viewing.
bool DigitalNegativeModel::saveButtonEnabled() const {
  if (!ciImage) return false;
  if (previewMode() == 2) return true;
  return previewMode() == 4 && !correctedRamp().empty();
}

std::vector<shared::CIELab> DigitalNegativeModel::correctedRamp() const {
  return correctedPrintRamp(correctedMeasurements, originalMeasurements);
}

// Both images are replaced together so preview and export show the same picture. A missing name or
// resolution clears the previous one.
void DigitalNegativeModel::showOpenedImage(const platform::Image& image, std::optional<std::string> fileName,
                                           std::optional<double> resolution) {
  ciImage = image;
  previewCIImage = previewImage(image);
  sourceImageName = std::move(fileName);
  sourceResolution = resolution;
}

void DigitalNegativeModel::curveUpdated(const std::vector<double>& curve) {
  if (curve.empty()) return;
  correctionCurve = curve;
  curveName = "Linearization curve";
}

void DigitalNegativeModel::colorRampsUpdated(const std::vector<std::vector<shared::CIELab>>& ramps) {
  takeColorRamps(ramps, originalMeasurements, correctedMeasurements);
}

void DigitalNegativeModel::takeImport(const CorrectionCurveImport& imported) {
  // An unset ramp keeps the current one, while a set but empty ramp clears it.
  if (imported.originalMeasurements) originalMeasurements = *imported.originalMeasurements;
  if (imported.correctedMeasurements) correctedMeasurements = *imported.correctedMeasurements;
  correctionCurve = imported.curve;
  curveName = imported.curveName;
}

std::optional<platform::Image> DigitalNegativeModel::softProof(const platform::Image& image) {
  std::vector<shared::CIELab> ramp;
  // Tests the segment itself, so any selection other than 3 or 4 leaves the ramp empty and gives
  // no proof.
  if (selectedSegment && *selectedSegment == 3) ramp = originalMeasurements;
  else if (selectedSegment && *selectedSegment == 4) ramp = correctedRamp();
  if (ramp.empty()) return std::nullopt;
  // Both inputs must be in place before update(), and the output is read after it.
  filter.inputImage = image;
  filter.inputLabArray = ramp;
  filter.update();
  return filter.outputImage;
}

std::optional<platform::Image> DigitalNegativeModel::previewRecipe() {
  if (!previewCIImage) return std::nullopt;
  const int mode = previewMode();
  // Mode 1 passes no curve even when one is loaded, which gives the straight negative for
  // comparison.
  if (mode == 1 || mode == 2)
    return renderer.shownOnScreen(
        renderer.render(*previewCIImage, options.mirrorHorizontal, mode == 2 ? correctionCurve : std::nullopt));
  if (mode >= 3) return softProof(*previewCIImage);
  return std::nullopt;
}

// Applies the loaded curve whatever the preview mode; with none loaded the result is a straight
// negative.
std::optional<platform::Image> DigitalNegativeModel::fullNegative() const {
  if (!ciImage) return std::nullopt;
  return renderer.render(*ciImage, options.mirrorHorizontal, correctionCurve);
}

std::string DigitalNegativeModel::proposedNegativeName() const {
  // A source named "scan" gives "scan-VLN negative"; a missing or empty name drops the prefix and
  // its hyphen.
  return sourceImageName && !sourceImageName->empty() ? *sourceImageName + "-VLN negative" : "VLN negative";
}

std::string DigitalNegativeModel::proposedSoftProofName() const {
  return sourceImageName && !sourceImageName->empty() ? *sourceImageName + "-VLN soft proof" : "VLN soft proof";
}

std::string couldNotSaveInformative(const std::string& fileName) { return fileName + " could not be written."; }

}  // namespace app
