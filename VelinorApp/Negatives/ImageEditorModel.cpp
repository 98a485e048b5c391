/*
 * Holds an editor's working values and turns them into edits, field texts, previews and a pointer
 * readout. currentEdits() packs the fields into an ImageEdits value that the previews and the
 * readout put through the same tone transfer; showEdits() brings such a value back into the
 * fields, within their limits. commit() keeps the last committed edits apart from the fields and
 * doesn't read them. Previews can then be tinted by toned(), using the ramps set beforehand.
 */
#include "VelinorApp/Negatives/ImageEditorModel.hpp"

#include "VelinorApp/Negatives/ImageEditCube.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "VelinorApp/Sheets/SoftProofRamps.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The reversed test sends NaN to 0.
double clamp01(double v) {
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

int scaled255(double v) { return static_cast<int>(std::round(v * 255)); }

}  // namespace

void ImageEditorModel::setSource(std::optional<platform::Image> image) {
  sourcePreview = std::move(image);
  // readout() builds the sampler from the preview on demand and then keeps it, so a sampler left
  // here would go on reporting the old image.
  sourceSampler.reset();
}

bool ImageEditorModel::toningAvailable() const {
  // One ramp is enough, since toningRamp() makes do with whichever is there.
  return ramps && (!ramps->first.empty() || !ramps->second.empty());
}

void ImageEditorModel::setColorRamps(std::optional<Ramps> newRamps) {
  ramps = std::move(newRamps);
  // Mode 1 is the toned view, which can't stay selected once there is no ramp to tone with.
  if (mode == 1 && !toningAvailable()) mode = 0;
}

ImageEdits ImageEditorModel::currentEdits() const {
  ImageEdits edits;
  edits.brightness = brightness;
  edits.contrast = contrast;
  edits.highlights = highlights;
  edits.shadows = shadows;
  // The output fields hold 0 to 255 while Levels holds 0 to 1; black and white are already
  // fractions.
  Levels levels{black, white, gamma, clamp01(outputBlackField / 255), clamp01(outputWhiteField / 255)};
  if (!(levels == Levels{})) edits.levels = levels;
  if (!curve.isIdentity()) edits.toneCurve = curve.points();
  return edits;
}

void ImageEditorModel::showEdits(const ImageEdits& edits) {
  brightness = brightnessRange.limited(edits.brightness);
  contrast = contrastRange.limited(edits.contrast);
  highlights = highlightsRange.limited(edits.highlights);
  shadows = shadowsRange.limited(edits.shadows);
  const Levels l = edits.levels.value_or(Levels{});
  // White comes first because black is limited against it. An input white below levelsGap, or NaN,
  // leaves black at 0, and the check after it then raises white to levelsGap, so the two always
  // end up at least about that gap apart.
  white = clamp01(l.inputWhite);
  gamma = std::clamp(std::isfinite(l.gamma) ? l.gamma : 1.0, 0.1, 10.0);
  black = std::max(0.0, std::min(white - levelsGap, std::isfinite(l.inputBlack) ? l.inputBlack : 0.0));
  if (white < black + levelsGap) white = black + levelsGap;
  curve.setPoints(edits.toneCurve);
  outputBlackField = std::round(clamp01(l.outputBlack) * 255);
  // Infinity and NaN fall back to full white; clamp01() alone would turn a NaN into black.
  outputWhiteField = std::round((std::isfinite(l.outputWhite) ? clamp01(l.outputWhite) : 1.0) * 255);
}

// Takes v in the units the field shows, so input levels and curve values come as 0 to 255 and are
// divided: 51 is stored as 0.2. An out-of-range number is limited and still returns true; only a
// non-finite one is refused, with nothing changed.
bool ImageEditorModel::applyTypedValue(Field field, double v) {
  if (!std::isfinite(v)) return false;
  switch (field) {
    case Field::brightness: brightness = brightnessRange.limited(v); break;
    case Field::contrast: contrast = contrastRange.limited(v); break;
    case Field::highlights: highlights = highlightsRange.limited(v); break;
    case Field::shadows: shadows = shadowsRange.limited(v); break;
    // Black gives way to white here, and white to black in the next case, so typing in one field
    // never moves the other.
    case Field::inputBlack: black = std::max(0.0, std::min(white - levelsGap, v / 255)); break;
    case Field::inputWhite: white = std::min(1.0, std::max(black + levelsGap, v / 255)); break;
    case Field::gamma: gamma = std::clamp(v, 0.1, 10.0); break;
    case Field::curveInput: curve.setSelectedValue(v / 255, std::nullopt); break;
    case Field::curveOutput: curve.setSelectedValue(std::nullopt, v / 255); break;
    case Field::outputBlack: outputBlackField = std::clamp(v, 0.0, 255.0); break;
    case Field::outputWhite: outputWhiteField = std::clamp(v, 0.0, 255.0); break;
  }
  return true;
}

std::string ImageEditorModel::fieldText(Field field) const {
  switch (field) {
    case Field::brightness: return platform::formatC("%.2f", brightness);
    case Field::contrast: return platform::formatC("%.2f", contrast);
    case Field::highlights: return platform::formatC("%.2f", highlights);
    case Field::shadows: return platform::formatC("%.2f", shadows);
    case Field::inputBlack: return std::to_string(scaled255(black));
    case Field::inputWhite: return std::to_string(scaled255(white));
    case Field::gamma: return platform::formatC("%.2f", gamma);
    case Field::curveInput:
    case Field::curveOutput: {
      const auto p = curve.selectedValue();
      // The curve fields are blank while no point is selected.
      if (!p) return "";
      return std::to_string(scaled255(field == Field::curveInput ? p->x : p->y));
    }
    case Field::outputBlack: return platform::formatC("%.0f", outputBlackField);
    case Field::outputWhite: return platform::formatC("%.0f", outputWhiteField);
  }
  return "";
}

// Gives back the edits that were replaced, or none when nothing changed, so the caller can tell a
// real change from a repeat.
std::optional<ImageEdits> ImageEditorModel::commit(const ImageEdits& edits) {
  if (edits == committedEdits) return std::nullopt;
  ImageEdits old = committedEdits;
  committedEdits = edits;
  return old;
}

std::vector<shared::CIELab> ImageEditorModel::toningRamp() const {
  if (!ramps) return {};
  const auto& [measured, target] = *ramps;
  if (measured.empty()) return target;
  // Without a target the measured ramp fills both places; with only a target, the line above has
  // already returned it alone.
  return SoftProofRamps::combinedRamp(target.empty() ? measured : target, measured);
}

std::optional<platform::Image> ImageEditorModel::toned(const platform::Image& image) {
  const auto ramp = toningRamp();
  if (ramp.empty()) return image;
  proofFilter.inputImage = image;
  proofFilter.inputLabArray = ramp;
  // update() can return early and leave outputImage alone, so without this reset the previous
  // image's result could be returned as this one's. Every path here returns an image, which the
  // previews rely on when they dereference the result.
  proofFilter.outputImage.reset();
  proofFilter.update();
  return proofFilter.outputImage ? *proofFilter.outputImage : image;
}

platform::Image thresholdImage(const platform::Image& image, double t, bool whitePoint) {
  constexpr double r = 0.2126, g = 0.7152, b = 0.0722, k = 4096;
  // The white point splits half an 8-bit step lower, so that a level equal to t turns white. With
  // t = 1, luminance 1 gives 4096 / 510, about 8, and clamps to 1, while 254/255 gives about -8
  // and clamps to 0. For the black point a level equal to t gives 0 and stays black.
  const double split = whitePoint ? t - 1.0 / 510 : t;
  return image.colorMatrix({r, g, b, 0}, {r, g, b, 0}, {r, g, b, 0}, {0, 0, 0, 1})
      .colorMatrix({k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 0, 1}, {-k * split, -k * split, -k * split, 0})
      .colorClamp({0, 0, 0, 1}, {1, 1, 1, 1})
      .cropped(image.extent());
}

std::optional<platform::Image> ImageEditorModel::thresholdPreview() {
  if (!sourcePreview || !threshold) return std::nullopt;
  ImageEdits edits = currentEdits();
  // The threshold is compared with the tones that enter the levels step, so the levels themselves
  // must not be applied first.
  edits.levels.reset();
  platform::Image image = applyImageEdits(edits, *sourcePreview);
  image = thresholdImage(image, threshold->value, threshold->whitePoint);
  // Unlike normalPreview(), this tones whatever the mode is.
  if (toningAvailable()) image = *toned(image);
  return image;
}

std::optional<platform::Image> ImageEditorModel::normalPreview() {
  if (!sourcePreview) return std::nullopt;
  // The before view drops the edits but keeps the toning in mode 1.
  const ImageEdits edits = showingBefore ? ImageEdits{} : currentEdits();
  platform::Image image = applyImageEdits(edits, *sourcePreview);
  if (mode == 1 && toningAvailable()) image = *toned(image);
  return image;
}

std::optional<std::string> ImageEditorModel::readout(Point pointer, const Rect& viewBounds,
                                                     const platform::ImageContext& context) {
  if (!sourcePreview) return std::nullopt;
  const Rect extent = sourcePreview->extent();
  if (extent.isInfinite() || extent.isEmpty()) return std::nullopt;
  // The pointer is tested against the fitted picture, not the whole view, so the margins around it
  // give no readout.
  const Rect shown = aspectFitRect({extent.width, extent.height}, viewBounds);
  if (shown.isEmpty() || pointer.x < shown.x || pointer.x > shown.x + shown.width || pointer.y < shown.y ||
      pointer.y > shown.y + shown.height)
    return std::nullopt;
  if (!sourceSampler) sourceSampler = GraySampler::make(*sourcePreview, context);
  if (!sourceSampler) return std::nullopt;
  const auto g = sourceSampler->gray((pointer.x - shown.x) / shown.width, (pointer.y - shown.y) / shown.height);
  if (!g) return std::nullopt;
  const ImageEdits edits = currentEdits();
  // Uses the current edits even while the before view is showing.
  const double e = imageEditsTransfer(edits, *g);
  // K is the ink side of gray: a gray of 0.25 reads as 75.0%.
  std::string text = platform::formatC("K: %.1f%% → %.1f%%", (1 - *g) * 100, (1 - e) * 100);
  if (ramps) {
    const SoftProofRamps proof{ramps->first, ramps->second};
    // The Lab values are predicted for the edited tone e, not for the source gray.
    if (const auto lab = proof.predictedLab(e))
      text += platform::formatC("\nL: %.2f\na: %.2f\nb: %.2f", lab->L, lab->a, lab->b);
  }
  return text;
}

}  // namespace app
