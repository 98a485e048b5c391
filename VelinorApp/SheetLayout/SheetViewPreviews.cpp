// Previews of the placed images, their redraw areas and eyedropper readings.
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "VelinorApp/Negatives/ImageEditCube.hpp"
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "VelinorApp/SheetRendering/SheetMarks.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "platform/core/Numbers.hpp"

#include <cmath>

namespace app {

// Works in view coordinates. Without a cache entry the pixel size is unknown, so the whole tile
// stands in for the picture. An odd number of quarter turns swaps the sides before fitting: a 3000
// by 2000 source turned once is fitted as 2000 by 3000.
Rect SheetViewModel::imageRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) const {
  const Rect tile = sheetToView(image.frame);
  if (!entry) return tile;
  Size pixels = entry->pixelSize;
  if (image.rotationQuarterTurns % 2 != 0) std::swap(pixels.width, pixels.height);
  return aspectFitRect(pixels, tile);
}

// Only the place changes here, by a sideways shift against the paper's edges; the pixels
// themselves are flipped in previewImage. Both ask showsMirrored, so place and picture agree.
Rect SheetViewModel::previewRect(const PlacedImage& image, const std::optional<SourceImageCache::Entry>& entry) const {
  Rect r = imageRect(image, entry);
  if (!showsMirrored(image)) return r;
  const Size paper = document_.layout.paperSize;
  const Rect p = sheetToView({0, 0, paper.width, paper.height});
  r.x += mirroredTileShift(r.minX(), r.maxX(), p.minX(), p.maxX());
  return r;
}

// Covers the tile, its margins and whatever is drawn around them, so a partial redraw leaves no
// stale marks behind. The union with the bare tile keeps the tile covered even when negative
// margins shrink the grown rectangle, and standardized() handles a width or height that they turn
// below zero.
Rect SheetViewModel::redrawRect(const PlacedImage& image) const {
  const SheetLayout& layout = document_.layout;
  const double s = zoomScale();
  const Rect t = sheetToView(image.frame);
  const MarginInsets& m = image.margins;
  const Rect grown{t.x - m.left * s, t.y - m.bottom * s, t.width + (m.left + m.right) * s,
                   t.height + (m.top + m.bottom) * s};
  const Rect u = t.united(grown.standardized());
  const double e = layout.borderInches > 0 ? 72 * layout.borderInches * s : 0;
  const double k = image.markStyle == TrimMarkStyle::crosshair ? 11 * s : 4 * s;
  double label = 0;
  // Labels take at least 20 view units. The two branches meet at a scale of 5/7, where 28 * s is
  // also 20; at a scale of 0.5 the fixed 20 is used instead of 14.
  if (layout.showProfileLabels || image.chartCaption) label = 7 * s <= 5 ? 20 : 28 * s;
  const double reg = layout.showRegistrationMarks ? 27 * s : 0;
  // The last two terms do not follow the zoom. At scale 1, with crosshair marks, registration
  // marks, no border and no label, the growth is 0 + 11 + 0 + 27 + 9 + 12 = 59 on each side.
  const double grow = e + k + label + reg + 9 + 12;
  return {u.x - grow, u.y - grow, u.width + 2 * grow, u.height + 2 * grow};
}

// Unmanaged device RGB is shown unmirrored even when the mirror flag is set, and so is the final
// soft proof. The original is mirrored only for positive output, the two negative modes whenever
// the flag holds.
bool SheetViewModel::showsMirrored(const PlacedImage& image) const {
  const SheetLayout& layout = document_.layout;
  if (layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB) return false;
  if (!mirrorFlag(image, layout)) return false;
  switch (previewMode) {
    case SheetPreviewMode::negative:
    case SheetPreviewMode::correctedNegative: return true;
    case SheetPreviewMode::original: return layout.isPositiveOutput();
    case SheetPreviewMode::finalSoftProof: return false;
  }
  return false;
}

// Names the colour settings a soft proof was made under, as path|intent|true|false, so
// previewImage can tell a stale cached proof by comparing strings. Outside an app-managed colour
// positive with a profile there is no key, and two missing keys compare equal.
std::optional<std::string> SheetViewModel::proofColorKey() const {
  const SheetLayout& layout = document_.layout;
  if (previewMode != SheetPreviewMode::finalSoftProof || !layout.isColorPositive() ||
      layout.pixelColorMode != PixelColorMode::appManagedRGB || !layout.colorProfilePath)
    return std::nullopt;
  // The intent's value is the index, so the names have to stand in the order of the enum's values.
  const std::string intent = RawValues<SorvaneRenderingIntent>::names[static_cast<std::size_t>(layout.colorIntent)];
  return *layout.colorProfilePath + "|" + intent + "|" + (layout.blackPointCompensation ? "true" : "false") + "|" +
         (softProofGamutCheck ? "true" : "false");
}

// An untouched original is returned as it is. Anything else comes from the cache, or is built by
// applying the edits, the turn and then the rendering of the preview mode, and is rasterized last.
std::shared_ptr<const platform::Bitmap> SheetViewModel::previewImage(const PlacedImage& image,
                                                                     const SourceImageCache::Entry& entry) {
  const bool mirrored = showsMirrored(image);
  if (previewMode == SheetPreviewMode::original && image.edits.isIdentity() && image.rotationQuarterTurns == 0 &&
      !mirrored)
    return entry.nsImage;
  const auto profile = document_.effectiveProfile(image);
  const auto kind = document_.effectiveProcessKind(image);
  const auto key = proofColorKey();
  // One preview is kept per image, so switching modes replaces it. The mirror flag is not among
  // the compared values: a change to it has to go through resetPreviews, as toggleMirrorImages
  // does.
  if (auto it = editedPreviewCache.find(image.id()); it != editedPreviewCache.end()) {
    const auto& cached = it->second;
    if (cached.edits == image.edits && cached.mode == previewMode && cached.profile == profile &&
        cached.rotation == image.rotationQuarterTurns && cached.kind == kind && cached.colorKey == key)
      return cached.image;
  }
  const platform::Image base = orientedImage(applyImageEdits(image.edits, entry.preview), image.rotationQuarterTurns);
  platform::Image result = base;
  const SheetLayout& layout = document_.layout;
  switch (previewMode) {
    case SheetPreviewMode::original: {
      // Scaling by -1 and moving by minX + maxX flips the picture about its own middle: with an
      // extent from 10 to 110, x = 10 lands on 110 and 110 on 10, so the extent stays put. An
      // infinite or empty extent has no middle to turn about.
      const Rect extent = base.extent();
      if (mirrored && !extent.isInfinite() && !extent.isEmpty())
        result = base.transformed(
            platform::AffineTransform::scale(-1, 1).concatenating(
                platform::AffineTransform::translation(extent.minX() + extent.maxX(), 0)));
      break;
    }
    case SheetPreviewMode::finalSoftProof:
      if (profile && profile->ramps) {
        // Lightness from the target, tone from the measured print, as the
        // eyedropper reads it.
        const auto lab = SoftProofRamps::combinedRamp(profile->ramps->target, profile->ramps->measured);
        if (!lab.empty()) {
          proofFilter_.inputImage = base;
          proofFilter_.inputLabArray = lab;
          // The filter is shared by all proofs. Clearing its output first means that an update
          // without a result falls back to base, not to the proof of the image before.
          proofFilter_.outputImage.reset();
          proofFilter_.update();
          result = proofFilter_.outputImage.value_or(base);
        }
      }
      break;
    case SheetPreviewMode::negative:
    case SheetPreviewMode::correctedNegative: {
      // For these two modes this is the same condition that showsMirrored tests.
      const bool mirror = layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB && mirrorFlag(image, layout);
      std::optional<std::vector<double>> curve;
      if (previewMode == SheetPreviewMode::correctedNegative && profile) {
        // A curve is used as stored when its domain matches the process, and flipped otherwise. A
        // curve without a domain counts as negative, so a positive process gets it flipped.
        const auto domain = profile->curveDomain;
        const bool suits = (kind == ProcessKind::negative && (!domain || *domain == CorrectionDomain::negative)) ||
                           (kind == ProcessKind::positive && domain == CorrectionDomain::positive);
        curve = suits ? profile->curve : CorrectionCurveOrientation::flipped(profile->curve);
      }
      // A positive is turned gray, mirrored and given its curve in separate steps; for other kinds
      // render takes the mirror and the curve together, and an empty result falls back to base.
      if (kind == ProcessKind::positive) {
        result = negativeRenderer_.deviceGray(base);
        if (mirror) {
          const Rect extent = result.extent();
          result = result.transformed(platform::AffineTransform::scale(-1, 1).concatenating(
              platform::AffineTransform::translation(extent.minX() + extent.maxX(), 0)));
        }
        if (curve && !curve->empty()) result = negativeRenderer_.applyCurve(*curve, result);
      } else {
        result = negativeRenderer_.render(base, mirror, curve);
        if (result.isEmpty()) result = base;
      }
      // The tile holds gray device values; the screen shows them as light.
      if (layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB) result = negativeRenderer_.shownOnScreen(result);
      break;
    }
  }
  std::shared_ptr<const platform::Bitmap> raster;
  // An unbounded or empty picture cannot be rasterized. In that case, or when rendering throws,
  // the plain source bitmap is shown and nothing is cached, so the next call tries again.
  try {
    if (result.extent().isInfinite() || result.extent().isEmpty()) return entry.nsImage;
    raster = std::make_shared<platform::Bitmap>(renderContext_.render(result, platform::PixelFormat::rgba8));
  } catch (const std::exception&) {
    return entry.nsImage;
  }
  editedPreviewCache[image.id()] = {image.edits, previewMode, profile, image.rotationQuarterTurns, kind, key, raster};
  return raster;
}

// For changes that the cache comparison in previewImage does not notice. The samplers go too and
// are built again at the next eyedropper reading.
void SheetViewModel::resetPreviews() {
  editedPreviewCache.clear();
  graySamplers.clear();
  rgbSamplers.clear();
  redrawAll();
}

// Expects eyedropperEnabled to hold the new value already. Samplers are made on the first reading,
// so switching on prepares nothing and switching off frees them.
void SheetViewModel::eyedropperEnabledDidChange(bool previous) {
  if (eyedropperEnabled == previous) return;
  if (!eyedropperEnabled) {
    graySamplers.clear();
    rgbSamplers.clear();
  }
}

// Follows the pointer back from the view to the sheet, to a share of the fitted image, and through
// mirror and turn to the source, where the sampler reads.
std::optional<std::string> SheetViewModel::eyedropperReadout(const Point& viewPoint) {
  const Point q = viewToSheet(viewPoint);
  auto hit = hitTest(q);
  if (!hit) return std::nullopt;
  const PlacedImage& image = document_.images[*hit];
  auto entry = cachedEntry(image.sourceURL);
  if (!entry) return std::nullopt;
  if (entry->previewReduced) {
    // Read from the whole preview only: the small copy blurs the values.
    askForWholePreview(image.sourceURL);
    return std::nullopt;
  }
  Size pixels = entry->pixelSize;
  if (image.rotationQuarterTurns % 2 != 0) std::swap(pixels.width, pixels.height);
  const Rect r = aspectFitRect(pixels, image.frame);
  // The hit test finds the image, but the point may lie in the blank strip beside the fitted
  // picture. The empty check also keeps the divisions below from a zero width or height.
  if (r.isEmpty() || q.x < r.minX() || q.x > r.maxX() || q.y < r.minY() || q.y > r.maxY()) return std::nullopt;
  double u = (q.x - r.minX()) / r.width, v = (q.y - r.minY()) / r.height;
  if (showsMirrored(image)) {
    // The mirror turns about the middle of the image's part on the paper.
    const double shift = mirroredTileShift(r.minX(), r.maxX(), 0, document_.layout.paperSize.width);
    // With r from 100 to 300, no shift and q.x at 150, u becomes 1 - 50 / 200 = 0.75 instead of
    // 0.25.
    u = 1 - (q.x - shift - r.minX()) / r.width;
  }
  double x = u, y = v;
  // The samplers read the unturned preview, so the turn is undone here: after one quarter turn, u
  // = 0.2 and v = 0.1 read the source at x = 0.9, y = 0.2. The mask brings any count into 0 to 3,
  // so -1 acts as 3.
  switch (image.rotationQuarterTurns & 3) {
    case 1: x = 1 - v; y = u; break;
    case 2: x = 1 - u; y = 1 - v; break;
    case 3: x = v; y = 1 - u; break;
    default: break;
  }
  // Samplers are kept by source file, so several placements of one file share them. If no colour
  // can be read, the gray reading below is given instead.
  if (document_.layout.isColorPositive()) {
    auto it = rgbSamplers.find(image.sourceURL);
    if (it == rgbSamplers.end())
      if (auto made = RGBSampler::make(entry->preview, renderContext_))
        it = rgbSamplers.emplace(image.sourceURL, std::move(*made)).first;
    if (it != rgbSamplers.end())
      if (auto rgb = it->second.color(x, y)) return platform::formatC("RGB: %d, %d, %d", (*rgb)[0], (*rgb)[1], (*rgb)[2]);
  }
  auto it = graySamplers.find(image.sourceURL);
  if (it == graySamplers.end())
    if (auto made = GraySampler::make(entry->preview, renderContext_))
      it = graySamplers.emplace(image.sourceURL, std::move(*made)).first;
  if (it == graySamplers.end()) return std::nullopt;
  auto gray = it->second.gray(x, y);
  if (!gray) return std::nullopt;
  // Gray runs from black at 0 to white at 1, so 0.25 reads as K: 75.0%.
  std::string text = platform::formatC("K: %.1f%%", (1 - *gray) * 100);
  // K is the source's own gray, while L, a and b are predicted from the gray after the image's
  // edits.
  const double g2 = imageEditsTransfer(image.edits, *gray);
  if (auto profile = document_.effectiveProfile(image); profile && profile->ramps)
    if (auto lab = profile->ramps->predictedLab(g2)) text += platform::formatC("\nL: %.2f\na: %.2f\nb: %.2f", lab->L, lab->a, lab->b);
  return text;
}

}  // namespace app
