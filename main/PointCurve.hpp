#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "main/curves/ControlPoint.hpp"
#include "main/curves/PointCurveGrid.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// A validated list of control points on a grid: at least 2, inside the grid,
// inputs strictly increasing. Outputs may fall (an inverting curve is valid).
class PointCurve {
 public:
  class BuildError : public platform::Error {
   public:
    enum class Kind { tooFewPoints, inputsNotStrictlyIncreasing, outOfGrid };
    static BuildError tooFewPoints(std::int64_t count);
    static BuildError inputsNotStrictlyIncreasing(std::int64_t index, std::int64_t input, std::int64_t previous);
    static BuildError outOfGrid(std::int64_t index, ControlPoint point, PointCurveGrid grid);
    Kind kind() const { return kind_; }
    std::int64_t index() const { return index_; }

   private:
    BuildError(Kind kind, std::int64_t index, const std::string& message)
        : platform::Error(message), kind_(kind), index_(index) {}
    Kind kind_;
    std::int64_t index_;
  };

  // Throws BuildError; keeps the points in the order given.
  PointCurve(std::vector<ControlPoint> points, PointCurveGrid grid = PointCurveGrid::adobeToneCurvePV2012());

  static PointCurve identity(PointCurveGrid grid = PointCurveGrid::adobeToneCurvePV2012());
  static PointCurve inversion(PointCurveGrid grid = PointCurveGrid::adobeToneCurvePV2012());

  std::vector<std::pair<double, double>> normalizedPoints() const;
  bool isNonDecreasing() const;
  bool touchesBothCorners() const;
  // Every control point on the grid's diagonal (within half an output step).
  bool isIdentity() const;
  // The same tones with the input axis reversed. Throws BuildError.
  PointCurve mirroredInInput() const;
  // The same tones read from the other end of both axes:
  // (maxInput - input, maxOutput - output). Throws BuildError.
  PointCurve mirroredInInputAndOutput() const;
  std::int64_t count() const { return static_cast<std::int64_t>(points.size()); }

  bool operator==(const PointCurve&) const = default;

  std::vector<ControlPoint> points;
  PointCurveGrid grid;
};

}  // namespace tool
