/*
 * Tracks the mouse gesture that draws a sample rectangle over a displayed image, and converts it
 * between view points and image pixels. `updateScalar` and then `updateDisplayGeometry` set the
 * mapping, in that order, since the second reads `scalar`. `press`, `drag` and `release` move the
 * two ends of the rectangle, and `updateFromEnds` derives its origin and size in both coordinate
 * systems. `release` tells the view what to do next, and `sampleRectangle` then supplies the pixel
 * area.
 */
#include "VelinorApp/ScannedTarget/SampleAreaModel.hpp"

#include <algorithm>
#include <cmath>

namespace app {

using platform::Point;
using platform::Rect;
using shared::SampleMode;

Rect SampleAreaModel::aspectFitImageFrame(DisplaySize image, DisplaySize view) {
  const double w = image.width, h = image.height, wv = view.width, hv = view.height;
  if (!(w > 0) || !(h > 0)) return {};
  // An image relatively wider than the view fills its width, otherwise its height. 400 × 200
  // pixels in a 100 × 100 view give a 100 × 50 frame at y 25.
  if (w / h > wv / hv) return {0, (hv - wv * h / w) / 2, wv, wv * h / w};
  return {(wv - hv * w / h) / 2, 0, hv * w / h, hv};
}

void SampleAreaModel::updateScalar() {
  const double wi = sampleImageSize.width, hi = sampleImageSize.height;
  // A given frame decides the scale by its width alone; otherwise the tighter direction does, so
  // that the whole image fits.
  double s = actualImageFrame == Rect{} ? std::min(displayAreaSize.width / wi, displayAreaSize.height / hi)
                                        : actualImageFrame.width / wi;
  // Without an image there is nothing to scale by; keep the view usable.
  scalar = std::isfinite(s) && s > 0 ? s : 1;
}

void SampleAreaModel::updateDisplayGeometry() {
  const double wi = sampleImageSize.width, hi = sampleImageSize.height;
  if (actualImageFrame == Rect{}) {
    scaledDisplayImageWidth = wi * scalar;
    scaledDisplayImageHeight = hi * scalar;
    displayHorizontalStart = (displayAreaSize.width - wi * scalar) / 2;
    displayVericalStart = (displayAreaSize.height - hi * scalar) / 2;
  } else {
    displayHorizontalStart = actualImageFrame.minX();
    displayVericalStart = actualImageFrame.minY();
    scaledDisplayImageWidth = actualImageFrame.width;
    scaledDisplayImageHeight = actualImageFrame.height;
  }
}

Point SampleAreaModel::imagePoint(Point v) const {
  return {(v.x - displayHorizontalStart) / scalar, (v.y - displayVericalStart) / scalar};
}

Point SampleAreaModel::viewPoint(Point i) const {
  return {i.x * scalar + displayHorizontalStart, i.y * scalar + displayVericalStart};
}

std::optional<Rect> SampleAreaModel::eyedropperBox(Point view) const {
  const Point c = imagePoint(view);
  const Point p{c.x - 1.5, c.y - 1.5};
  // Written as negated comparisons so that NaN coordinates are refused too. On an image 10 wide, a
  // pointer at x 8.6 puts the box at 7.1 to 10.1, which is off the image.
  if (!(p.x >= 0) || !(p.y >= 0)) return std::nullopt;
  if (!(sampleImageSize.width >= p.x + 3) || !(sampleImageSize.height >= p.y + 3)) return std::nullopt;
  return Rect{p.x, p.y, 3, 3};
}

void SampleAreaModel::press(Point view, bool alternate) {
  // A new press ends the effect of an earlier Escape.
  ignoringGesture_ = false;
  if (alternate) {
    isPanning = true;
    lastPanLocation_ = view;
    return;
  }
  isDragging = true;
  isRepositioning_ = false;
  // These modes draw no rectangle, yet `isDragging` is already set, so Escape still counts as
  // ending a gesture.
  if (sampleMode == SampleMode::eyedropper || sampleMode == SampleMode::deSkew) return;
  displaySampleStart = view;
  displaySampleEnd = view;
  updateFromEnds();
}

void SampleAreaModel::drag(Point view, bool spaceHeld) {
  if (isPanning) {
    panOffset = {panOffset.x + view.x - lastPanLocation_.x, panOffset.y + view.y - lastPanLocation_.y};
    lastPanLocation_ = view;
    return;
  }
  if (ignoringGesture_ || !isDragging) return;
  if (sampleMode == SampleMode::eyedropper || sampleMode == SampleMode::deSkew) return;
  if (spaceHeld) {
    // The first move with space held only sets the reference point, so its offset is zero and the
    // rectangle does not jump. Later moves shift both ends alike and keep the size.
    if (!isRepositioning_) {
      isRepositioning_ = true;
      lastPanLocation_ = view;
    }
    const double dx = view.x - lastPanLocation_.x, dy = view.y - lastPanLocation_.y;
    displaySampleStart = {displaySampleStart.x + dx, displaySampleStart.y + dy};
    displaySampleEnd = {displaySampleEnd.x + dx, displaySampleEnd.y + dy};
    lastPanLocation_ = view;
  } else {
    isRepositioning_ = false;
    // After space is let go, the end follows the pointer again while the start stays where it was
    // moved to.
    displaySampleEnd = view;
  }
  updateFromEnds();
}

SampleAreaModel::ReleaseAction SampleAreaModel::release(Point view) {
  if (isPanning) {
    isPanning = false;
    return ReleaseAction::none;
  }
  const bool wasDragging = isDragging;
  isDragging = false;
  isRepositioning_ = false;
  // After Escape the button is still down; its release must not sample anything.
  if (ignoringGesture_ || !wasDragging) {
    ignoringGesture_ = false;
    return ReleaseAction::none;
  }
  switch (sampleMode) {
    case SampleMode::manual:
    case SampleMode::calibration:
    case SampleMode::automatic:
      displaySampleEnd = view;
      // Refreshed before `updateFromEnds`, which converts with the display start.
      updateDisplayGeometry();
      updateFromEnds();
      return sampleMode == SampleMode::automatic ? ReleaseAction::runGrid : ReleaseAction::sampleRectangle;
    default:
      return ReleaseAction::none;
  }
}

bool SampleAreaModel::escape() {
  if (!isDragging) return false;
  isDragging = false;
  ignoringGesture_ = true;
  clearRectangle();
  return true;
}

std::optional<Rect> SampleAreaModel::sampleRectangle() const {
  const Rect r{sampleOrigin.x, sampleOrigin.y, sampleSize.width, sampleSize.height};
  const Rect image{0, 0, sampleImageSize.width, sampleImageSize.height};
  if (r.isEmpty() || image.isEmpty()) return std::nullopt;
  const Rect on = r.intersection(image);
  // Only the overlap with the image is tested; the rectangle returned at the end is the drawn one,
  // not clipped, so it may reach past the image.
  if (on.isEmpty()) return std::nullopt;
  // The average takes the pixels whose centres lie inside: a sliver
  // between two centres holds none.
  const bool holdsCentre = std::ceil(on.minX() - 0.5) + 0.5 <= on.maxX() && std::ceil(on.minY() - 0.5) + 0.5 <= on.maxY();
  // From 2.6 to 3.4, for example, the first centre at or after the left edge is 3.5, beyond the
  // right edge, so there is nothing to average.
  if (!holdsCentre) return std::nullopt;
  return r;
}

void SampleAreaModel::clearRectangle() {
  displaySampleSize = {};
  displaySampleStart = {};
  displaySampleEnd = {};
  displaySampleOrigin = {};
  sampleSize = {};
  sampleOrigin = {};
}

namespace {
// Keeps the zoom above zero, which the division by the old zoom in `scroll` relies on; a
// non-finite value falls back to 1.
double clampedZoom(double z) { return std::isfinite(z) ? std::clamp(z, 0.1, 10.0) : 1.0; }
}  // namespace

void SampleAreaModel::zoomIn() { zoomLevel = clampedZoom(zoomLevel * 1.2); }
void SampleAreaModel::zoomOut() { zoomLevel = clampedZoom(zoomLevel / 1.2); }

void SampleAreaModel::resetZoom() {
  zoomLevel = 1;
  panOffset = {};
}

void SampleAreaModel::zoomToActualSize() {
  const double wi = sampleImageSize.width, wd = displayAreaSize.width;
  if (wi > 0 && wd > 0) zoomLevel = clampedZoom(wd / (wi * scalar));
  panOffset = {};
}

void SampleAreaModel::scroll(double deltaX, double deltaY, bool command, Point p) {
  if (!command) {
    panOffset = {panOffset.x + deltaX, panOffset.y + deltaY};
    return;
  }
  // `r` is taken from the clamped zoom, so at a limit it is 1 and the pan stays put.
  const double z0 = zoomLevel, z1 = clampedZoom(z0 * (1 + 0.01 * deltaY)), r = z1 / z0;
  zoomLevel = z1;
  // Keeps (p - pan) / zoom unchanged, so the zoom is centred on the pointer. From zoom 1 and pan
  // 0, a `deltaY` of 100 doubles the zoom, and a pointer at x 100 gives pan 100 - 2 × 100 = -100.
  panOffset = {p.x - r * (p.x - panOffset.x), p.y - r * (p.y - panOffset.y)};
}

void SampleAreaModel::updateFromEnds() {
  // The ends may lie in any order: a drag from (50, 80) to (20, 30) gives origin (20, 30) and size
  // 30 × 50, or 60 × 100 pixels at scalar 0.5.
  displaySampleOrigin = {std::min(displaySampleStart.x, displaySampleEnd.x),
                         std::min(displaySampleStart.y, displaySampleEnd.y)};
  displaySampleSize = {std::abs(displaySampleEnd.x - displaySampleStart.x),
                       std::abs(displaySampleEnd.y - displaySampleStart.y)};
  // Uses the mapping as it is now; a later change of the geometry does not update these pixel
  // values until this method runs again.
  sampleOrigin = imagePoint(displaySampleOrigin);
  sampleSize = {displaySampleSize.width / scalar, displaySampleSize.height / scalar};
}

}  // namespace app
