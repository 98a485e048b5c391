#pragma once
// The rules of the Lab plot: up to five Lab series against the step position
// (L* on the left scale, a* and b* on a right scale centred on zero), and the
// hand correction of single measured L* values, reported to the owner after
// every edit. The view that draws it derives from it and answers
// needsDisplay(). Main thread only.
#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"
#include "VelinorApp/CurveMath/Point.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace app {

class FWLabViewDelegate {
 public:
  virtual ~FWLabViewDelegate() = default;
  // The whole edited measurement; endPointChanged when the first or last moved.
  virtual void labViewDidEditMeasurements(const std::vector<shared::CIELab>& measurements, bool endPointChanged) = 0;
  virtual void labViewDidHighlightPoint(int index) = 0;
};

// x evenly from 0 to 100, one pair per value.
std::vector<CIELabXvaluePair> makeLabValuePairs(const std::vector<shared::CIELab>& values);
std::vector<shared::CIELab> labMeasurements(const std::vector<CIELabXvaluePair>& pairs);

class LabPlot {
 public:
  static constexpr double inset = 20;

  virtual ~LabPlot() = default;

  // Held weakly: the owner's window may close first.
  std::weak_ptr<FWLabViewDelegate> delegate;
  std::vector<CIELabXvaluePair> ogLabArray;
  std::vector<CIELabXvaluePair> labArray;
  std::vector<CIELabXvaluePair> smoothedLab;
  std::vector<CIELabXvaluePair> linearLab;
  std::vector<CIELabXvaluePair> targetLab;
  int editingCurrentPoint = 0;
  CGPoint activePoint;
  CGPoint highlightedPoint;
  // The plot area: the bounds less 40 each way. None until the bounds are known.
  struct Size {
    double width = 0;
    double height = 0;
  };
  std::optional<Size> graphSize;
  bool abZoom = false;

  // The bounds' maxX and maxY; sets graphSize.
  void setBounds(double width, double height);
  double boundsWidth() const { return boundsWidth_; }
  double boundsHeight() const { return boundsHeight_; }

  void setLabMeasurements(const std::vector<shared::CIELab>& values);
  void replaceLabMeasurements(const std::vector<shared::CIELab>& values);

  // View positions of a pair: x with its L*, a* or b*.
  double viewX(const CIELabXvaluePair& pair) const;
  double lightnessY(double L) const;
  double opponentY(double value) const;
  CGPoint position(const CIELabXvaluePair& pair) const { return {viewX(pair), lightnessY(pair.y.L)}; }

  // L* of point i from a view y, kept within 0 ... 100 (a negative L* has no
  // density).
  void setMeasuredL(int index, double viewY);
  int selectNearestPoint(double viewX);

  // The gestures and keys, with locations in view coordinates.
  void mouseDown(CGPoint location);
  void mouseUp(CGPoint location) { mouseDown(location); }
  void mouseDragged(CGPoint location);
  void tabToPoint(bool backwards);
  void deleteEditingPoint();
  void nudgeEditingPoint(double dy);

 protected:
  virtual void needsDisplay() {}

 private:
  // Point i takes the averages of its neighbours; false for an end point.
  bool resetToNeighbours(int index, bool highlight);
  double boundsWidth_ = 0;
  double boundsHeight_ = 0;
};

}  // namespace app
