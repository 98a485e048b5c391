#pragma once
#include "shared/calibration/VLNFiducialQuad.hpp"
#include "shared/calibration/VLNGeometry.hpp"

#include <string>
#include <vector>

namespace shared {

// A target found in an image: its fiducials in the input image's coordinates,
// labelled by the target's own corners, with the lattice's figures in pixels
// of the image the lattice was fitted in (the perspective-corrected one when
// usedPerspectiveStage).
struct VLNFiducialDetection {
  VLNFiducialQuad fiducials;
  VLNSize cellPitch;
  double separatorBarPixels = 0;
  double rotationDegrees = 0;  // positive: turned counter-clockwise as seen
  double latticeResidualPixels = 0;
  double confidence = 0;  // 0...1
  bool usedPerspectiveStage = false;
  std::vector<std::string> notes;
};

}  // namespace shared
