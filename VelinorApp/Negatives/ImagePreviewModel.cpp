/*
 * Chooses the image a preview window shows or saves from the selected segment and the stored
 * ramps. Segment 0 passes the opened image through; the others build a ramp that is handed to the
 * model's one gradient filter, whose output is returned. Ramps are rebuilt at each call, so
 * changed measurements or settings count the next time an image is toned.
 */
#include "VelinorApp/Negatives/ImagePreviewModel.hpp"

#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"

#include "VelinorApp/Negatives/PreviewImage.hpp"
#include "VelinorApp/Negatives/PreviewRamps.hpp"

namespace app {

int ImagePreviewModel::segment() const {
  if (!selectedSegment || *selectedSegment > 3 || *selectedSegment < 0) return 0;
  return *selectedSegment;
}

bool ImagePreviewModel::simulateDmaxVisible() const { return segment() == 1 || segment() == 2; }

std::vector<shared::CIELab> ImagePreviewModel::correctedRamp() const {
  return correctedPrintRamp(correctedMeasurements, originalMeasurements);
}

std::vector<shared::CIELab> ImagePreviewModel::previewRamp() const {
  std::vector<shared::CIELab> ramp;
  switch (segment()) {
    case 1: ramp = correctedRamp(); break;
    case 2: ramp = originalMeasurements; break;
    case 3: return correctedRamp();
    default: return {};
  }
  // Segment 3 has already returned above, so simulateDmax affects only segments 1 and 2, the two
  // for which simulateDmaxVisible is true.
  return simulateDmax ? ramp : lightnessPercentPairs(ramp);
}

void ImagePreviewModel::showOpenedImage(const platform::Image& image, std::optional<std::string> fileName) {
  ciImage = image;
  previewCIImage = previewImage(image);
  sourceImageName = std::move(fileName);
}

void ImagePreviewModel::applyColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps) {
  takeColorRamps(ramps, originalMeasurements, correctedMeasurements);
}

std::optional<platform::Image> ImagePreviewModel::toned(const platform::Image& image) {
  const auto ramp = previewRamp();
  // Checked before the filter is touched, so a missing ramp leaves its inputs and last output as
  // they were.
  if (ramp.empty()) return std::nullopt;
  filter.inputImage = image;
  filter.inputLabArray = ramp;
  filter.update();
  return filter.outputImage;
}

std::optional<platform::Image> ImagePreviewModel::imageToSave() {
  if (!ciImage) return std::nullopt;
  if (segment() == 0) return ciImage;
  return toned(*ciImage);
}

std::string ImagePreviewModel::proposedName() const {
  return sourceImageName && !sourceImageName->empty() ? *sourceImageName + "-VLN preview" : "VLN preview";
}

}  // namespace app
