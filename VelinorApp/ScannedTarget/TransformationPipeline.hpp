#pragma once
#include <optional>
#include <vector>

#include "VelinorApp/ScannedTarget/Homography.hpp"
#include "platform/image/Image.hpp"

namespace app {

// How the loaded scan is turned before it is shown and sampled. Positive
// angles turn clockwise, for the quarter turns and free angles alike.
struct ImageTransformations {
  double rotationAngle = 0;
  bool isFlippedHorizontal = false;
  bool isFlippedVertical = false;
  bool hasPerspectiveCorrection = false;
  // In the loaded image's pixels.
  std::optional<std::vector<platform::Point>> appliedPerspectiveCorners;
  // Where the corners go; none for the upright rectangle of the corners
  // themselves.
  std::optional<std::vector<platform::Point>> appliedPerspectiveTargets;
};

struct TransformedImage {
  platform::Image image;
  // Where a pixel of the loaded image lands in `image`; its inverse takes
  // points clicked on the displayed image back to the loaded one.
  Homography sourceToDisplayed;
};

// The EXIF orientation of a right angle (clockwise positive): 6 for 90 and
// -270, 3 for ±180, 8 for 270 and -90, 1 otherwise.
int orientationForAngle(int rightAngle);

// Perspective correction, then rotation, flips, and a move of the extent to
// the origin.
TransformedImage applyTransformations(const platform::Image& source, const ImageTransformations& t);

// The quarter-turn buttons keep the angle within -180 … 180.
double rotatedClockwise(double angle);
double rotatedCounterClockwise(double angle);

}  // namespace app
