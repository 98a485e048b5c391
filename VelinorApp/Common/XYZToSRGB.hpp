#pragma once

namespace app {

// Gamma-encoded sRGB components; they may fall below 0 or above 1.
struct SRGBComponents {
  double red = 0;
  double green = 0;
  double blue = 0;
};

// XYZ on the 0...100 scale (D50) to encoded sRGB, without clamping.
SRGBComponents xyzToSRGB(double x, double y, double z);

}  // namespace app
