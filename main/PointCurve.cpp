/*
 * Builds control-point lists that are checked in the constructor, and derives mirrored curves,
 * scaled coordinates and yes/no answers from them. identity(), inversion() and both mirror methods
 * end in that constructor, so their results pass the same checks. The members are public, and a
 * later change to them is not checked again.
 */
#include "main/PointCurve.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tool {
namespace {

std::string text(std::int64_t v) { return std::to_string(v); }

}  // namespace

PointCurve::BuildError PointCurve::BuildError::tooFewPoints(std::int64_t count) {
  return {Kind::tooFewPoints, 0, "a point curve needs at least 2 control points, got " + text(count)};
}

PointCurve::BuildError PointCurve::BuildError::inputsNotStrictlyIncreasing(std::int64_t index, std::int64_t input,
                                                                           std::int64_t previous) {
  return {Kind::inputsNotStrictlyIncreasing, index,
          "control point inputs must strictly increase: point " + text(index) + " has input " + text(input) +
              ", which does not exceed " + text(previous) + ". Two points at one input have no single output."};
}

PointCurve::BuildError PointCurve::BuildError::outOfGrid(std::int64_t index, ControlPoint point, PointCurveGrid grid) {
  return {Kind::outOfGrid, index,
          "control point " + text(index) + " (" + text(point.input) + ", " + text(point.output) +
              ") is outside the grid 0..." + text(grid.maxInput()) + " by 0..." + text(grid.maxOutput())};
}

PointCurve::PointCurve(std::vector<ControlPoint> points_, PointCurveGrid grid_)
    : points(std::move(points_)), grid(grid_) {
  if (points.size() < 2) throw BuildError::tooFewPoints(static_cast<std::int64_t>(points.size()));
  // Points are checked in order, so the error names the first bad one, and a point that breaks
  // both rules is reported as outOfGrid. Equal inputs count as not increasing: inputs 0, 50, 50
  // fail at index 2.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ControlPoint& p = points[i];
    const auto index = static_cast<std::int64_t>(i);
    if (p.input < 0 || p.input > grid.maxInput() || p.output < 0 || p.output > grid.maxOutput())
      throw BuildError::outOfGrid(index, p, grid);
    if (i > 0 && points[i - 1].input >= p.input)
      throw BuildError::inputsNotStrictlyIncreasing(index, p.input, points[i - 1].input);
  }
}

PointCurve PointCurve::identity(PointCurveGrid grid) {
  return PointCurve({{0, 0}, {grid.maxInput(), grid.maxOutput()}}, grid);
}

PointCurve PointCurve::inversion(PointCurveGrid grid) {
  return PointCurve({{0, grid.maxOutput()}, {grid.maxInput(), 0}}, grid);
}

// Each axis is divided by its own maximum, so points inside the grid land in 0...1 even when the
// two maxima differ. On a grid with maxInput 100 and maxOutput 200, (25, 100) becomes (0.25, 0.5).
std::vector<std::pair<double, double>> PointCurve::normalizedPoints() const {
  std::vector<std::pair<double, double>> result;
  result.reserve(points.size());
  for (const ControlPoint& p : points)
    result.emplace_back(static_cast<double>(p.input) / static_cast<double>(grid.maxInput()),
                        static_cast<double>(p.output) / static_cast<double>(grid.maxOutput()));
  return result;
}

bool PointCurve::isNonDecreasing() const {
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].output < points[i - 1].output) return false;
  return true;
}

// Only the inputs of the first and last points are compared. Their outputs are free, so
// inversion() passes as well.
bool PointCurve::touchesBothCorners() const {
  return !points.empty() && points.front().input == 0 && points.back().input == grid.maxInput();
}

// The diagonal is scaled to the grid: with maxInput 100 and maxOutput 200, input 25 calls for
// output 50, and an output of 51 fails because it is a full step away.
bool PointCurve::isIdentity() const {
  const double maxInput = static_cast<double>(grid.maxInput());
  const double maxOutput = static_cast<double>(grid.maxOutput());
  return std::all_of(points.begin(), points.end(), [&](const ControlPoint& p) {
    return std::abs(static_cast<double>(p.output) - maxOutput * static_cast<double>(p.input) / maxInput) < 0.5;
  });
}

PointCurve PointCurve::mirroredInInput() const {
  std::vector<ControlPoint> mirrored;
  mirrored.reserve(points.size());
  for (const ControlPoint& p : points) mirrored.push_back({grid.maxInput() - p.input, p.output});
  // Mirroring reverses the order: with maxInput 100, inputs 0, 30, 100 become 100, 70, 0. The
  // constructor rejects falling inputs, so the list must be sorted before it is handed over.
  std::stable_sort(mirrored.begin(), mirrored.end());
  return PointCurve(std::move(mirrored), grid);
}

PointCurve PointCurve::mirroredInInputAndOutput() const {
  std::vector<ControlPoint> turned;
  turned.reserve(points.size());
  for (const ControlPoint& p : points) turned.push_back({grid.maxInput() - p.input, grid.maxOutput() - p.output});
  std::stable_sort(turned.begin(), turned.end());
  return PointCurve(std::move(turned), grid);
}

}  // namespace tool
