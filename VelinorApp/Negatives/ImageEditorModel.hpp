#pragma once
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "VelinorApp/Negatives/ToneCurveEditorModel.hpp"
#include "VelinorApp/Sheets/GraySampler.hpp"
#include "VelinorApp/Sheets/ImageEdits.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The image editor window's state and rules: the values its controls show,
// the edits they make, the committed edits of the last undo step, and the
// preview and readout of a placed image. The window mirrors these values in
// its controls and forwards the user's changes. Main thread only.
class ImageEditorModel {
 public:
  struct Range {
    double minimum;
    double maximum;
    double limited(double v) const { return v < minimum ? minimum : v > maximum ? maximum : v; }
  };
  static constexpr Range brightnessRange{-0.5, 0.5};
  static constexpr Range contrastRange{0.5, 1.5};
  static constexpr Range highlightsRange{-1, 1};
  static constexpr Range shadowsRange{-1, 1};
  static constexpr double levelsGap = 0.02;

  // The threshold preview of a levels handle dragged with Alt held.
  struct Threshold {
    bool whitePoint = false;
    double value = 0;
  };

  using Ramps = std::pair<std::vector<shared::CIELab>, std::vector<shared::CIELab>>;  // measured, target

  std::optional<platform::Image> sourcePreview;
  std::optional<Ramps> ramps;
  ImageEdits initialEdits;
  ImageEdits committedEdits;
  bool showingBefore = false;
  // 0 the edited image, 1 the toned soft proof.
  int mode = 0;
  std::optional<Threshold> threshold;
  std::optional<GraySampler> sourceSampler;
  FWGradientMapFilter proofFilter;

  // What the controls show.
  double brightness = 0;
  double contrast = 1;
  double highlights = 0;
  double shadows = 0;
  double black = 0;
  double white = 1;
  double gamma = 1;
  double outputBlackField = 0;    // 0…255
  double outputWhiteField = 255;  // 0…255
  ToneCurveEditorModel curve;

  // A new source drops the readout's bitmap.
  void setSource(std::optional<platform::Image> image);
  // Ramps present with either list non-empty: the soft proof can be shown.
  bool toningAvailable() const;
  // Stores the ramps; a selected soft proof without them goes back to 0.
  void setColorRamps(std::optional<Ramps> newRamps);

  ImageEdits currentEdits() const;
  // The controls take the edits (levels limited to the slider's rules).
  void showEdits(const ImageEdits& edits);

  enum class Field {
    brightness, contrast, highlights, shadows, inputBlack, inputWhite, gamma, curveInput, curveOutput,
    outputBlack, outputWhite
  };
  // Applies a typed value; false (nothing changed) when it is not finite.
  bool applyTypedValue(Field field, double value);
  // The text a field shows.
  std::string fieldText(Field field) const;

  // Stores the edits as committed; the edits they replace when that makes an
  // undo step, none when they equal the committed ones.
  std::optional<ImageEdits> commit(const ImageEdits& edits);

  // The toning ramp: the target's lightness with the measured tint.
  std::vector<shared::CIELab> toningRamp() const;
  std::optional<platform::Image> toned(const platform::Image& image);
  // What the preview renders: while a threshold shows, the thresholded
  // image (toned whenever ramps exist); none without a source.
  std::optional<platform::Image> thresholdPreview();
  std::optional<platform::Image> normalPreview();

  // "K: …% → …%" (and the predicted Lab with ramps) at a point of the view,
  // y up; none outside the displayed image or without a bitmap.
  std::optional<std::string> readout(Point pointer, const Rect& viewBounds, const platform::ImageContext& context);
};

// Two levels of gray split at t (white point: t − 1/510), cropped to the
// image's extent.
platform::Image thresholdImage(const platform::Image& image, double t, bool whitePoint);

}  // namespace app
