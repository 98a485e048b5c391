#pragma once
#include "VelinorApp/Sheets/ImageEdits.hpp"
#include "platform/image/Image.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace app {

// The tone transfer of one set of edits, in the fixed order brightness,
// contrast, highlights and shadows, tone curve, levels.
struct EditTransfer {
  double brightness = 0;
  double contrast = 1;
  double highlights = 0;
  double shadows = 0;
  double strength = 1.8;
  std::optional<std::vector<Point>> curve;  // sorted by x; two points or more
  std::optional<Levels> levels;             // absent when the identity

  // Always within 0…1.
  double value(double x) const;
};

inline constexpr int editCubeDimension = 33;

EditTransfer makeEditTransfer(const ImageEdits& edits);
// Neutral edits give the very image passed in (same recipe node).
platform::Image applyImageEdits(const ImageEdits& edits, const platform::Image& image);
double imageEditsTransfer(const ImageEdits& edits, double x);
// The transfer applied to each of red, green and blue through a 33-point
// colour cube in sRGB.
platform::Image applyColorCube(const platform::Image& image, const std::function<double(double)>& transfer);
// The cube data applyColorCube uses: 33³ RGBA floats, red fastest.
std::vector<float> editCubeData(const std::function<double(double)>& transfer);
// Cubic Hermite through points sorted by x, flat beyond the ends, clamped.
double toneCurveValue(const std::vector<Point>& points, double x);

}  // namespace app
