#pragma once
// One ink's raw partition curve over the tone scale 0 ... 99: a Bezier curve
// through nine knots (four rising to the peak, five falling towards the next
// darker ink's peak).

#include <vector>

namespace app {

class v1SingleInkSlopePartition {
 public:
  std::vector<double> rawInkCurve;
  double start = 0;  // the lighter ink's gray value
  double max = 0;    // this ink's gray value: where and how high it peaks
  double end = 0;    // the darker ink's gray value; max for the darkest ink
  double startingOverlap = 0.15;
  double endingOverlap = 0.15;
  double slopeUp = 0;
  double slopeDown = 0;
  std::vector<double> xInputs = std::vector<double>(9, 0.0);
  std::vector<double> yInputs = std::vector<double>(9, 0.0);

  void computeSlopes();
  void setStartKnot();
  void setFirstRisingKnot(double curvature);
  void setSecondRisingKnotAndPeak(double curvature);
  void setFallingKnots(double power);
  // 100 values: Int(x0) zeros, then the resampled Bezier curve through the
  // knots (only the rising ones for the darkest ink, or wherever the ink
  // peaks where the next ink does), padded or cut to 100.
  std::vector<double> makeRawInkCurve(double peak) const;
  std::pair<std::vector<double>, std::vector<double>> risingKnots() const;
};

}  // namespace app
