#pragma once

#include <string>

namespace app {

// The role of an ink channel in a multi-ink curve.
enum class CurveType { GrayCurve1, GrayCurve2, TonerCurve1, TonerCurve2, TonerCurve3, SharedGrayInk, NotUsed };

// "Gray Curve 1" … "Not Used", as the window shows them.
std::string displayName(CurveType type);

}  // namespace app
