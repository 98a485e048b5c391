#pragma once
// The rules of the three-curve blend control: three sets of 2 to 9 control
// points in y-up view coordinates, one set edited at a time, each turned into
// 256 weights and handed to the owner raw (additive mode) or normalised so the
// three sum to 1 at every step. The view that draws it derives from it and
// answers needsDisplay(); the redraw calls updateOutputCurve(). Points are
// never rescaled when the bounds change. Main thread only.
#include "VelinorApp/CurveMath/Point.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace app {

enum class CurveSet { c1 = 0, c2 = 1, c3 = 2 };
// None for any other raw value.
std::optional<CurveSet> curveSetFromRawValue(int rawValue);
inline constexpr std::array<CurveSet, 3> allCurveSets = {CurveSet::c1, CurveSet::c2, CurveSet::c3};

class MultiCurveControlDelegate {
 public:
  virtual ~MultiCurveControlDelegate() = default;
  // Three arrays of 256 values: c1, c2, c3.
  virtual void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                          const std::vector<double>& c3) = 0;
  // Percentages of the width and the height.
  virtual void showInputValue(double value) = 0;
  virtual void showOutputValue(double value) = 0;
};

class MultiCurveControl {
 public:
  static constexpr int minControlPoints = 2;
  static constexpr int maxControlPoints = 9;
  static constexpr int defaultControlPoints = 5;
  static constexpr double hitTestRadius = 10;
  static constexpr double pointRadius = 3;
  static constexpr double activePointRadius = 4;

  // The default points of every set for these bounds.
  MultiCurveControl(double width, double height);
  virtual ~MultiCurveControl() = default;

  // Held weakly: the owner sets itself and may close first.
  std::weak_ptr<MultiCurveControlDelegate> delegate;
  CurveSet activeCurveSet = CurveSet::c1;
  bool additiveMode = false;
  bool scaleAll = false;
  std::vector<CGPoint> controlPointsC1, controlPointsC2, controlPointsC3;
  std::vector<double> outputCurveC1, outputCurveC2, outputCurveC3;
  int currentIndex = 0;
  CGPoint activePoint;

  // The bounds' maxX and maxY; the view keeps them current.
  double boundsWidth;
  double boundsHeight;

  std::vector<CGPoint> makeDefaultControlPoints(int count, double heightPercent) const;
  void flattenActiveCurve();
  void selectCurveSet(CurveSet set);
  void setActivePointInput(double fraction);
  void setActivePointOutput(double fraction);
  // (x / width, y / height) of the active point.
  std::optional<std::pair<double, double>> activePointFraction() const;
  void resetCurveSet(CurveSet set);
  void setActiveControlPoints(std::vector<CGPoint> points);
  void setActiveOutputCurve(std::vector<double> curve);
  const std::vector<CGPoint>& controlPoints(CurveSet set) const;
  const std::vector<double>& outputCurve(CurveSet set) const;
  const std::vector<CGPoint>& activeControlPoints() const { return controlPoints(activeCurveSet); }

  // Recomputes the active set's curve from its points and reports all three.
  void updateOutputCurve();
  // 256 values from point fractions; two points give the straight line between them.
  std::vector<double> outputCurve(const std::vector<double>& xs, const std::vector<double>& ys) const;
  void reportCurves();
  std::array<std::vector<double>, 3> normalizedWeights() const;

  std::optional<int> hitTest(CGPoint location) const;
  void addPoint(CGPoint location);
  void deletePoint(int index);
  void movePoint(int index, CGPoint location);
  void nudgeActivePoint(double dx, double dy);

  // The gestures and keys, with locations in view coordinates.
  void mouseDown(CGPoint location);
  void mouseDragged(CGPoint location);
  void mouseUp(CGPoint location);
  void rightMouseUp(CGPoint location);
  void tabToPoint(bool backwards);
  void deleteActivePoint();

 protected:
  // Asks for a redraw of the whole bounds.
  virtual void needsDisplay() {}

 private:
  std::vector<CGPoint>& points(CurveSet set);
  bool activeIndexValid() const;
  void showValues();
};

}  // namespace app
