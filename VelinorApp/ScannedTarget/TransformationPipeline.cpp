/*
 * Renders the loaded scan through its perspective correction, rotation and flips, while building
 * the homography that says where each loaded pixel went. Every stage takes the image left by the
 * one before and must extend the map by the same movement, or clicked corners would map back to
 * the wrong place. The quarter-turn helpers only compute the next angle.
 */
#include "VelinorApp/ScannedTarget/TransformationPipeline.hpp"

#include <cmath>
#include <numbers>

#include "VelinorApp/ScannedTarget/PerspectiveCorrection.hpp"

namespace app {

using platform::AffineTransform;
using platform::Image;
using platform::Rect;

int orientationForAngle(int rightAngle) {
  switch (rightAngle) {
    case 90: case -270: return 6;
    case 180: case -180: return 3;
    case 270: case -90: return 8;
    default: return 1;
  }
}

namespace {

// The pixel map of Image::oriented for the quarter turns; the extent keeps
// its origin.
AffineTransform orientationMap(int orientation, const Rect& e) {
  // Example: a 400 x 300 extent at the origin with orientation 6 gives x' = y and y' = 400 - x, so
  // (0, 0) goes to (0, 400) and (400, 300) to (300, 0), filling 300 x 400.
  const double x0 = e.x, y0 = e.y, w = e.width, h = e.height;
  switch (orientation) {
    case 6: return {0, -1, 1, 0, x0 - y0, y0 + w + x0};
    case 3: return {-1, 0, 0, -1, 2 * x0 + w, 2 * y0 + h};
    case 8: return {0, 1, -1, 0, x0 + h + y0, y0 - x0};
    default: return AffineTransform::identity();
  }
}

void step(TransformedImage& r, const AffineTransform& t, Image image) {
  r.image = std::move(image);
  r.sourceToDisplayed = r.sourceToDisplayed.then(Homography::fromAffine(t));
}

}  // namespace

TransformedImage applyTransformations(const Image& source, const ImageTransformations& t) {
  TransformedImage r{source, Homography{}};
  if (t.hasPerspectiveCorrection && t.appliedPerspectiveCorners && t.appliedPerspectiveCorners->size() == 4) {
    const auto h = t.appliedPerspectiveTargets ? homography(*t.appliedPerspectiveCorners, *t.appliedPerspectiveTargets)
                                               : perspectiveHomography(*t.appliedPerspectiveCorners);
    if (h) {
      const Image corrected = perspectiveCorrected(r.image, *h);
      // The same node means the correction changed nothing, so the map must not record it either.
      if (corrected.node() != r.image.node()) {
        r.image = corrected;
        r.sourceToDisplayed = r.sourceToDisplayed.then(*h);
      }
    }
  }
  if (std::isfinite(t.rotationAngle) && std::abs(t.rotationAngle) > 0.01) {
    // `fmod` keeps the sign, so 450 becomes 90 and -450 becomes -90. Within 0.1 degree of a right
    // angle the exact quarter turn is used, which needs no resampling: 89.95 turns as 90, and 0.05
    // not at all.
    const double f = std::fmod(t.rotationAngle, 360.0);
    std::optional<int> right;
    for (int a : {0, 90, 180, 270, -90, -180, -270})
      if (std::abs(f - a) <= 0.1) { right = a; break; }
    if (right) {
      const int orientation = orientationForAngle(*right);
      if (orientation != 1) step(r, orientationMap(orientation, r.image.extent()), r.image.oriented(orientation));
    } else {
      // Negated because positive angles turn clockwise here, while a positive mathematical
      // rotation with y up runs counterclockwise.
      const AffineTransform turn = AffineTransform::rotation(-t.rotationAngle * std::numbers::pi / 180);
      const Image turned = r.image.transformed(turn);
      // Turning about the origin pushes part of the extent to negative coordinates; this brings
      // its corner back to zero before the flips.
      const AffineTransform move = AffineTransform::translation(-turned.extent().x, -turned.extent().y);
      step(r, turn.concatenating(move), turned.transformed(move));
    }
  }
  if (t.isFlippedHorizontal) {
    // Mirrors about the width alone: at width 400, x = 10 goes to 390. An extent that does not
    // start at zero ends up off the origin, which the last move makes good.
    const AffineTransform flip{-1, 0, 0, 1, r.image.extent().width, 0};
    step(r, flip, r.image.transformed(flip));
  }
  if (t.isFlippedVertical) {
    const AffineTransform flip{1, 0, 0, -1, 0, r.image.extent().height};
    step(r, flip, r.image.transformed(flip));
  }
  const Rect e = r.image.extent();
  // Offsets of up to half a pixel are left as they are.
  if (std::abs(e.x) > 0.5 || std::abs(e.y) > 0.5) {
    const AffineTransform move = AffineTransform::translation(-e.x, -e.y);
    step(r, move, r.image.transformed(move));
  }
  return r;
}

// Whole turns are taken off at once: a loop would never end on a huge angle.
double rotatedClockwise(double angle) {
  // Example: 180 + 90 = 270 is above the limit and becomes 270 - 360 = -90, while a result of
  // exactly 180 stays.
  const double a = angle + 90;
  return a > 180 ? a - 360 * std::ceil((a - 180) / 360) : a;
}

double rotatedCounterClockwise(double angle) {
  // Mirror case: -180 - 90 = -270 becomes 90, and exactly -180 stays.
  const double a = angle - 90;
  return a < -180 ? a + 360 * std::ceil((-180 - a) / 360) : a;
}

}  // namespace app
