#pragma once
#include "VelinorApp/Negatives/CorrectionCurveImport.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "platform/image/Image.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// The digital-negative window's state and rules; the window draws and
// forwards. Preview modes are segments 0 to 4: the image, the negative
// without curve, the negative through the curve, the soft proof of the
// measured ramp, the soft proof of the corrected ramp. Main thread only.
class DigitalNegativeModel {
 public:
  std::optional<std::vector<double>> correctionCurve;
  std::optional<std::string> curveName;
  std::vector<shared::CIELab> originalMeasurements;
  std::vector<shared::CIELab> correctedMeasurements;
  DigitalNegativeOptions options;
  // The selected segment; none (no control) or out of range counts as 2.
  std::optional<int> selectedSegment = 2;
  std::optional<platform::Image> ciImage;
  std::optional<platform::Image> previewCIImage;
  std::optional<std::string> sourceImageName;
  // Pixels per inch the opened file records (none when it records none):
  // the saved negative carries it, so it prints at the source's size.
  std::optional<double> sourceResolution;

  DigitalNegativeRenderer renderer;
  FWGradientMapFilter filter;
  NegativeExporter negativeExporter;

  int previewMode() const;
  std::string curveLabelText() const;
  std::string saveButtonTitle() const;
  bool saveButtonEnabled() const;
  // softProofRamp of the corrected ramp (the measured one when that is empty)
  // and the measured ramp.
  std::vector<shared::CIELab> correctedRamp() const;

  // The image opened or dropped; `fileName` its name without extension,
  // `resolution` its file's horizontal pixels per inch.
  void showOpenedImage(const platform::Image& image, std::optional<std::string> fileName,
                       std::optional<double> resolution = std::nullopt);
  // "com.Ferrowind.didUpdateCorrectionCurve": an empty curve changes nothing.
  void curveUpdated(const std::vector<double>& curve);
  // "com.Ferrowind.updatedColorInkArrays": measured first, corrected second
  // (stored reversed); empty ramps change nothing.
  void colorRampsUpdated(const std::vector<std::vector<shared::CIELab>>& ramps);
  // Takes the import's curve, name and (process files) ramps.
  void takeImport(const CorrectionCurveImport& imported);

  // What the preview shows for the current mode: the negative recipe for
  // segments 1 and 2 as the screen shows the gray file, the toned proof for
  // 3 and 4 (none with an empty ramp), none for segment 0 (the window shows
  // the opened image).
  std::optional<platform::Image> previewRecipe();
  // The soft proof of `image` in the current mode; none with an empty ramp.
  std::optional<platform::Image> softProof(const platform::Image& image);
  // The full-size negative with the current mirror option and curve.
  std::optional<platform::Image> fullNegative() const;

  std::string proposedNegativeName() const;
  std::string proposedSoftProofName() const;
};

// Save failure alert.
inline constexpr const char* couldNotSaveMessage = "Could Not Save";
std::string couldNotSaveInformative(const std::string& fileName);

}  // namespace app
