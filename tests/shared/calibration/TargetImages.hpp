#pragma once
// The built-in target drawn the way it prints: square cells of pitch p, each
// followed by a dark separator bar on its right and bottom edge (none after
// the last column and row), on paper white.
#include "platform/image/Image.hpp"
#include "shared/calibration/VLNFiducialQuad.hpp"

#include <cstdint>

namespace calibrationtest {

struct TargetDrawing {
  double dpi = 300;
  double cellInches = 0.25;
  double marginCells = 1.0;
  double barFraction = 0.06;
  double noiseLevels = 0;  // standard deviation, in 8-bit levels
  bool sixteenBit = false;
  // A darker scanner bed of this many cells around the sheet; 0 for none.
  double bedCells = 0;
  // The whole canvas, when given (the sheet is centred on the bed).
  int canvasWidth = 0, canvasHeight = 0;
};

struct RenderedTarget {
  platform::Image image;
  shared::VLNFiducialQuad fiducials;  // image coordinates, y up
  double pitch = 0;
};

// The sRGB-encoded value a patch of this device value prints as.
double printedValue(std::int64_t dv8);
// L* of an sRGB-encoded gray value, as the reader converts it.
double lightnessOfEncoded(double value);

RenderedTarget drawBuiltInTarget(const TargetDrawing& drawing);

}  // namespace calibrationtest
