#pragma once
#include "VelinorApp/Common/XYZToSRGB.hpp"

namespace app {

// xyzToSRGB scaled by 255 and limited to 0...255 per channel.
SRGBComponents xyzToSRGB255(double x, double y, double z);

}  // namespace app
