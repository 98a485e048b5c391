#pragma once
#include <vector>

#include "platform/image/Image.hpp"
#include "platform/image/Point.hpp"

namespace platform {

// A quadrilateral found in an image, in the image's coordinates (bottom-left
// origin). The corners are as seen in the image: topLeft is the corner
// nearest the image's top-left corner, and the others follow it clockwise.
struct RectangleObservation {
  Point topLeft, topRight, bottomRight, bottomLeft;
  double confidence = 0;  // 0…1: how well the region fills the quadrilateral
};

struct RectangleDetectorOptions {
  double minimumAspectRatio = 0.3;   // shorter side over longer side
  double maximumAspectRatio = 1.0;
  double quadratureToleranceDegrees = 25;  // largest departure of a corner from 90°
  double minimumSize = 0.25;         // shorter side over the image's shorter side
  double minimumConfidence = 0;
  int maximumObservations = 0;       // 0: no limit
};

// Finds rectangles seen in perspective: light or dark regions whose outline is
// a convex quadrilateral within the options' aspect, angle and size limits.
// The image is worked at most 512 pixels on its longer side, split into light
// and dark by Otsu's threshold; each connected region not touching the frame
// is fitted with the largest quadrilateral on its convex hull. Results come
// ordered by confidence (then area), a fixed order for a given image; a region
// nearly the same as a better one is left out.
class RectangleDetector {
 public:
  RectangleDetector(Image image, RectangleDetectorOptions options = {});
  // Fills `results`. Throws ImageError when the image cannot be rendered.
  void detect();

  std::vector<RectangleObservation> results;

 private:
  Image image_;
  RectangleDetectorOptions options_;
};

}  // namespace platform
