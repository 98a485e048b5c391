#pragma once
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace app {

// The five-point tone curve control's state and rules, in y-up view
// coordinates: inputs left to right, outputs bottom to top, the plot the
// bounds inset by `pad`. The ends keep inputs 0 and 1; interior inputs stay
// `minXGap` from their neighbours. It reports through its callbacks and
// never touches the edits itself. Main thread only.
class ToneCurveEditorModel {
 public:
  ToneCurveEditorModel();

  std::function<void(const std::vector<Point>&)> onChange;
  std::function<void(std::optional<int>)> onSelectionChange;
  std::vector<double> xs;
  std::vector<double> ys;
  std::optional<int> dragIndex;
  std::optional<int> selectedIndex;
  double pad = 12;
  double pointRadius = 5;
  double minXGap = 0.02;
  // A press this far or farther from every point does nothing.
  static constexpr double hitDistance = 24;
  static constexpr int curveSamples = 128;

  std::vector<Point> points() const;
  bool isIdentity() const;
  // Five points are sorted (stable), clamped and given end inputs 0 and 1;
  // anything else restores the diagonal. No callback; the selection stays.
  void setPoints(const std::optional<std::vector<Point>>& points);
  std::optional<Point> selectedValue() const;
  // Does nothing without a selection; non-finite values are ignored.
  void setSelectedValue(std::optional<double> x, std::optional<double> y);

  Rect plotRect(const Rect& bounds) const;
  Point unitPoint(Point location, const Rect& bounds) const;
  Point drawnCenter(int index, const Rect& bounds) const;
  // The curve as drawn: 129 points through toneCurveValue, in view coordinates.
  std::vector<Point> curvePolyline(const Rect& bounds) const;

  // Mouse handling; true when the view needs a redraw.
  bool mouseDown(Point location, const Rect& bounds);
  bool mouseDragged(Point location, const Rect& bounds);
  bool mouseUp();

 private:
  void move(int index, Point unit);
  double limitedInput(int index, double u) const;
  void changed();
};

}  // namespace app
