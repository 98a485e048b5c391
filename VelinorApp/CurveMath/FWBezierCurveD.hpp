#pragma once
// Samples of the Bezier fit through (x, y) points: about 20 per unit of x.

#include "VelinorApp/CurveMath/Point.hpp"

#include <optional>
#include <vector>

namespace app {

class FWBezierCurveD {
 public:
  // Fewer than three points, or lists of different lengths, give empty outputs.
  FWBezierCurveD(const std::vector<double>& xs, const std::vector<double>& ys);

  std::vector<point> outputPoints;
  std::optional<std::vector<double>> outputXArray;
  std::optional<std::vector<double>> outputYArray;  // negative values set to 0
};

}  // namespace app
