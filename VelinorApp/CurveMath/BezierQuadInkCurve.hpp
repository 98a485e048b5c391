#pragma once
// A .quad channel of 256 values rebuilt from an edited point set through the
// Bezier fit.

#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"

#include <vector>

namespace app {

class BezierQuadInkCurve {
 public:
  static BezierQuadInkCurve makeCurve(std::vector<double> xs, std::vector<double> ys);

  std::vector<double> inputXValues;
  std::vector<double> inputYValues;
  FWBezierCurveD outputCurve;
  std::vector<double> outputYs;
  std::vector<double> finalInterpolatedQuadCurve;

  void interpolateFinalCurve();

 private:
  BezierQuadInkCurve(std::vector<double> xs, std::vector<double> ys);
};

}  // namespace app
