#pragma once

namespace app {

// An XYZ colour on the 0...100 scale.
struct CIEXYZ {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Lab to XYZ for the D50 white (96.42, 100, 82.49); never fails, no clamping.
CIEXYZ labToXYZ(double L, double a, double b);

}  // namespace app
