#pragma once
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"
#include "shared/measurement/CIELab.hpp"

#include <string>
#include <vector>

namespace app {

// The geometry and colours of the profile library's two small views, in the
// views' own coordinates (origin lower left, y up), so they are tested
// without drawing.
namespace ProfileLibraryDrawing {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
};

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// One swatch of a ramp strip: its left edge and width from the bounds' left
// edge, and its encoded sRGB colour (unclamped).
struct RampSwatch {
  long x = 0;
  long width = 0;
  double red = 0;
  double green = 0;
  double blue = 0;
};

// Lightest first (stable on equal L*); edges round(W·i/n) with halves away
// from zero, each swatch at least 1 wide.
std::vector<RampSwatch> rampSwatches(const std::vector<shared::CIELab>& labs, double width);

// The thumbnail's plot inside its bounds: 24 left, 15 below, 6 above and
// right, never narrower or lower than 1.
Rect plotRect(const Rect& bounds);

// The points of a curve in the plot: values clamped to 0...maximum, evenly
// spread across the width. Fewer than two values give no points.
std::vector<Point> curvePoints(const std::vector<double>& values, const Rect& plot, double maximum);

// The colour of channel i: its label's ink colour when it has a label, else
// palette entry min(i, 13).
InkColor channelColor(std::size_t channel, const std::vector<std::string>& quadInks);

}  // namespace ProfileLibraryDrawing
}  // namespace app
