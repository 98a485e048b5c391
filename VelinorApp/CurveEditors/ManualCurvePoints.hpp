#pragma once
// The point arithmetic of the manual correction-curve dialog, in the
// editor's y-up view coordinates: the straight-line test of a handed-in
// curve, the five points taken from one, the points of a Photoshop curve
// turned end for end, and typed percentages. Pure functions.
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/CurveMath/Point.hpp"

#include <optional>
#include <vector>

namespace app {

// True when every value lies within 0.01 of 100 i / (n - 1), or for no values.
bool isStraightManualCurve(const std::vector<double>& curve);
// The points at inputs 0, 64, 128, 191 and 255 of a 256-value curve (0 ... 100).
std::vector<CGPoint> fivePointsFromCurve(const std::vector<double>& curve, double width, double height);
// (output, input) pairs of 0 ... 255 as view points, x ascending.
std::vector<CGPoint> viewPointsFromACV(const ACVPoints& points, double width, double height);
// The point a typed input and output percentage put control point `index` of
// `count` at: both kept within 0 ... 100, and the first and last points keep
// their x. None when the index is outside the points.
std::optional<CGPoint> typedControlPoint(CGPoint current, int index, int count, double inputPercent,
                                         double outputPercent, double width, double height);

}  // namespace app
