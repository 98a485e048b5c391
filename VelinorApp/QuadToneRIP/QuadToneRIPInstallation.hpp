#pragma once
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

#include <string_view>

namespace app {

// The QuadToneRIP driver's installation as the application sees it.
class QuadToneRIPInstallation {
 public:
  // The palette colour for a curve label ("# LK Curve"): blanks and "#"
  // removed, lower-cased, matched exactly; black for any other label.
  static InkColor normalizedChannelName(std::string_view label);
};

}  // namespace app
