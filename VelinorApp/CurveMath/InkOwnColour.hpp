#pragma once
// The colour of an ink itself in the readings of its printed strip. Papers
// with brighteners read bluish, and a neutral ink keeps that tint in
// proportion to the light it lets through ((L* + 16) / 116 scales a* and b*
// with it), so the paper's tint so scaled is taken off every reading before
// an ink is judged by its colour.

#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

// Below this chroma of its own an ink is neutral.
inline constexpr double neutralInkChroma = 16.0;

// The strip's paper patch: its lighter end (negatives run dark to light).
// (0, 0, 0) for an empty strip.
shared::CIELab paperPatch(const std::vector<shared::CIELab>& strip);

// The reading with the paper's tint, as much of it as shows through, taken
// off a* and b*; L* as read.
shared::CIELab inkOwnColour(const shared::CIELab& reading, const shared::CIELab& paper);

struct OwnChroma {
  double chroma = 0;
  double a = 0;
  double b = 0;
};
// The strip's largest chroma of the ink itself and the a*, b* where it first
// occurs; zeros for an empty strip.
OwnChroma mostChromatic(const std::vector<shared::CIELab>& strip);

}  // namespace app
