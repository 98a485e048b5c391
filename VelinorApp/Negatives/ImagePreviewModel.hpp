#pragma once
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "platform/image/Image.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// The image preview window's state and rules. Segments: 0 the image, 1 the
// corrected ramp, 2 the measured ramp (both stretched to 100…0 unless
// simulateDmax), 3 the corrected ramp as measured. Main thread only.
class ImagePreviewModel {
 public:
  std::vector<shared::CIELab> originalMeasurements;
  std::vector<shared::CIELab> correctedMeasurements;
  std::optional<std::vector<double>> correctionCurve;  // kept, not used by the preview
  std::optional<platform::Image> ciImage;
  std::optional<platform::Image> previewCIImage;
  std::optional<std::string> sourceImageName;
  bool simulateDmax = false;
  // None (no control) or above 3 counts as 0.
  std::optional<int> selectedSegment = 0;
  FWGradientMapFilter filter;

  int segment() const;
  bool simulateDmaxVisible() const;
  std::vector<shared::CIELab> correctedRamp() const;
  std::vector<shared::CIELab> previewRamp() const;

  void showOpenedImage(const platform::Image& image, std::optional<std::string> fileName);
  void applyColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps);
  // The toned recipe of `image` for the segment; none in segment 0 or with an
  // empty ramp (the window then shows the opened image).
  std::optional<platform::Image> toned(const platform::Image& image);
  // What saving renders: the toned full-size image, or the image itself in
  // segment 0. None without an image or when toning gives nothing.
  std::optional<platform::Image> imageToSave();
  std::string proposedName() const;
};

}  // namespace app
