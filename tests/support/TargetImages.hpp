#pragma once
// The built-in target drawn the way it prints: square cells of pitch p, each
// followed by a dark separator bar on its right and bottom edge (none after
// the last column and row), on paper white. Then degraded the way prints and
// scans degrade. Shared by the calibration tests, the scanned-target window's
// tests and the benchmarks.
#include "platform/image/Image.hpp"
#include "shared/calibration/VLNFiducialQuad.hpp"

#include <cstdint>
#include <functional>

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
  // The lower-left corner of the 18 × 18 cells, image coordinates, y up.
  shared::VLNPoint gridOrigin;
  // The centre of cell (row, column), rows counted from the top.
  shared::VLNPoint cellCentre(int row, int column) const;
};

// The sRGB-encoded value a patch of this device value prints as.
double printedValue(std::int64_t dv8);
// L* of an sRGB-encoded gray value, as the reader converts it.
double lightnessOfEncoded(double value);
// L* the cell (row, column) prints with.
double printedLightness(int row, int column);

RenderedTarget drawBuiltInTarget(const TargetDrawing& drawing);

// What degradations did: the image, where a point of the drawing went, and
// what a printed sRGB-encoded value became. Degradations compose.
struct Degraded {
  platform::Image image;
  std::function<shared::VLNPoint(shared::VLNPoint)> where = [](shared::VLNPoint p) { return p; };
  std::function<double(double)> value = [](double v) { return v; };
  shared::VLNFiducialQuad fiducials(const RenderedTarget& target) const;
};

Degraded undegraded(const RenderedTarget& target);
// Halved and enlarged again with Lanczos.
Degraded blurred(const Degraded& d);
// Each colour component raised to 1.3 in linear light.
Degraded gammaChanged(const Degraded& d);
// A levels-type change in linear light: y = black + (white − black) · x^gamma.
Degraded levelsChanged(const Degraded& d, double black, double white, double gamma);
// Turned 3° counter-clockwise about the centre, on paper white.
Degraded rotated3(const Degraded& d);
// Turned half round (orientation 3).
Degraded upsideDown(const Degraded& d);
// A photograph of the sheet lying on a darker table, taken a little off axis.
Degraded skewed(const Degraded& d);
// Moved so that its extent starts at the origin, as a file stores it.
Degraded atOrigin(const Degraded& d);

}  // namespace calibrationtest
