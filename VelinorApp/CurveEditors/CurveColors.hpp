#pragma once
// Which of the 14 ink colours a channel label draws in, and the two palettes
// of the curve graphs (opaque, and translucent for overlays).
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace app {

struct CurveColor {
  InkColor rgb;
  double alpha = 1;
  friend bool operator==(const CurveColor&, const CurveColor&) = default;
};

// Entry index modulo 14, so channels past the palette repeat it.
CurveColor inkCurveColor(std::size_t index);
// Alpha 0.625, except the gloss entry, which stays opaque.
CurveColor overlayCurveColor(std::size_t index);

// The graphs' rule: blanks removed and lower-cased, the marker forms
// ("#kcurve", "#lccurve", ...) pick their ink; anything else is black.
std::size_t curveColorIndex(const std::string& inkLabel);
// The editors' rule: blanks and "#" removed and lower-cased; the light inks,
// orange, green, violet, red, blue and gloss also when spelled out
// ("lightcyancurve"); anything else is black.
std::size_t inkLineColorIndex(const std::string& channelLabel);
inline CurveColor curveColor(const std::string& inkLabel) { return inkCurveColor(curveColorIndex(inkLabel)); }
inline CurveColor inkLineColor(const std::string& channelLabel) { return inkCurveColor(inkLineColorIndex(channelLabel)); }

}  // namespace app
