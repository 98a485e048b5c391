/*
 * Keeps a measured Lab series as plot points and turns mouse and key gestures into edits of single
 * L* values. A gesture settles on an index into labArray, held in editingCurrentPoint, and a view
 * height then goes through setMeasuredL, which stores the value and hands the owner the whole
 * series. Positions are worked out from graphSize, so setBounds has to run before an edit can
 * reach the owner; until then each point sits at the inset.
 */
#include "VelinorApp/CurveEditors/LabPlot.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

std::vector<CIELabXvaluePair> makeLabValuePairs(const std::vector<shared::CIELab>& values) {
  // One value has no spacing: it sits at 0.
  const auto xs = values.size() > 1 ? linearRamp(long(values.size()), 0, 100) : std::vector<double>{0.0};
  std::vector<CIELabXvaluePair> pairs;
  pairs.reserve(values.size());
  // Three values land at x 0, 50 and 100.
  for (std::size_t i = 0; i < values.size(); ++i) pairs.push_back({i < xs.size() ? xs[i] : 0.0, values[i]});
  return pairs;
}

std::vector<shared::CIELab> labMeasurements(const std::vector<CIELabXvaluePair>& pairs) {
  std::vector<shared::CIELab> values;
  values.reserve(pairs.size());
  for (const auto& pair : pairs) values.push_back(pair.y);
  return values;
}

void LabPlot::setBounds(double width, double height) {
  boundsWidth_ = width;
  boundsHeight_ = height;
  // The inset comes off both sides, so a view 440 wide leaves 400 for the plot. Bounds under 40
  // give a negative size, which setMeasuredL refuses for the height.
  graphSize = Size{width - 2 * inset, height - 2 * inset};
}

void LabPlot::setLabMeasurements(const std::vector<shared::CIELab>& values) {
  labArray = makeLabValuePairs(values);
  ogLabArray = labArray;
  // A smoothed series that is already there survives new measurements; replaceLabMeasurements is
  // the call that overwrites it.
  if (smoothedLab.empty()) smoothedLab = labArray;
}

void LabPlot::replaceLabMeasurements(const std::vector<shared::CIELab>& values) {
  labArray = makeLabValuePairs(values);
  ogLabArray = labArray;
  smoothedLab = labArray;
  needsDisplay();
}

double LabPlot::viewX(const CIELabXvaluePair& pair) const {
  return inset + (graphSize ? graphSize->width : 0) * pair.x / 100;
}

double LabPlot::lightnessY(double L) const { return inset + (graphSize ? graphSize->height : 0) * L / 100; }

double LabPlot::opponentY(double value) const {
  const double H = graphSize ? graphSize->height : 0;
  // The height spans 200 units, or 20 when zoomed: with H at 400, a value of 50 lies 100 from the
  // middle, and so does a zoomed value of 5.
  return inset + H / 2 + value * H / (abZoom ? 20 : 200);
}

void LabPlot::setMeasuredL(int index, double viewY) {
  // The height is a divisor below; the negated test refuses NaN as well as zero and negative
  // heights.
  if (index < 0 || std::size_t(index) >= labArray.size() || !graphSize || !(graphSize->height > 0)) return;
  // A NaN would pass through std::clamp unchanged and be stored as the L*.
  if (!std::isfinite(viewY)) return;
  auto& pair = labArray[std::size_t(index)];
  // The inverse of lightnessY: with a plot height of 400, a viewY of 120 gives (120 - 20) / 400 *
  // 100 = 25.
  pair.y.L = std::clamp((viewY - inset) / graphSize->height * 100, 0.0, 100.0);
  highlightedPoint = position(pair);
  if (auto owner = delegate.lock())
    owner->labViewDidEditMeasurements(labMeasurements(labArray),
                                      index == 0 || std::size_t(index) + 1 == labArray.size());
}

int LabPlot::selectNearestPoint(double c) {
  if (labArray.empty()) return 0;
  std::optional<std::size_t> left, right;
  // Both scans rely on x ascending through labArray: this one finds the last point at or before c,
  // the next one the first point at or after it.
  for (std::size_t i = labArray.size(); i-- > 0;) {
    if (viewX(labArray[i]) <= c) {
      left = i;
      break;
    }
  }
  for (std::size_t i = 0; i < labArray.size(); ++i) {
    if (viewX(labArray[i]) >= c) {
      right = i;
      break;
    }
  }
  if (!left) return 0;
  if (!right) return int(labArray.size()) - 1;
  const double toLeft = std::fabs(c - viewX(labArray[*left]));
  const double toRight = std::fabs(c - viewX(labArray[*right]));
  // A tie goes to the right: with points at 20 and 120, c = 70 selects the one at 120.
  const std::size_t chosen = toLeft < toRight ? *left : *right;
  highlightedPoint = position(labArray[chosen]);
  if (auto owner = delegate.lock()) owner->labViewDidHighlightPoint(int(chosen));
  return int(chosen);
}

bool LabPlot::resetToNeighbours(int index, bool highlight) {
  // An average needs a neighbour on each side, so both end points are refused.
  if (index <= 0 || std::size_t(index) + 1 >= labArray.size()) return false;
  const auto& before = labArray[std::size_t(index) - 1].y;
  const auto& after = labArray[std::size_t(index) + 1].y;
  auto& pair = labArray[std::size_t(index)];
  pair.y.L = (before.L + after.L) / 2;
  pair.y.a = (before.a + after.a) / 2;
  pair.y.b = (before.b + after.b) / 2;
  activePoint = position(pair);
  if (highlight) highlightedPoint = activePoint;
  // All three averages are stored before this call because it sends the owner the whole series.
  // The L* makes a round trip through its view height.
  setMeasuredL(index, activePoint.y);
  return true;
}

void LabPlot::mouseDown(CGPoint location) {
  highlightedPoint = location;
  // The raw location is stored first because the selection may replace it with the chosen point's
  // own position.
  editingCurrentPoint = selectNearestPoint(location.x);
  needsDisplay();
}

void LabPlot::mouseDragged(CGPoint location) {
  if (location.y > 0 && location.y < boundsHeight_) {
    highlightedPoint = location;
    setMeasuredL(editingCurrentPoint, location.y);
  } else if (!resetToNeighbours(editingCurrentPoint, true)) {
    // Dragging off the top or bottom averages the neighbours; an end point has no such average, so
    // nothing changed and no redraw is needed.
    return;
  }
  needsDisplay();
}

void LabPlot::tabToPoint(bool backwards) {
  const int count = int(labArray.size());
  if (count > 0) {
    // The index wraps at both ends: with 21 points, forward from 20 goes to 0 and backward from 0
    // goes to 20. An index left outside the series is brought back in as well.
    if (backwards)
      editingCurrentPoint = editingCurrentPoint <= 0 || editingCurrentPoint > count ? count - 1 : editingCurrentPoint - 1;
    else
      editingCurrentPoint = editingCurrentPoint + 1 >= count || editingCurrentPoint < 0 ? 0 : editingCurrentPoint + 1;
    activePoint = position(labArray[std::size_t(editingCurrentPoint)]);
    highlightedPoint = activePoint;
    if (auto owner = delegate.lock()) owner->labViewDidHighlightPoint(editingCurrentPoint);
  }
  needsDisplay();
}

void LabPlot::deleteEditingPoint() {
  resetToNeighbours(editingCurrentPoint, false);
  needsDisplay();
}

void LabPlot::nudgeEditingPoint(double dy) {
  if (editingCurrentPoint >= 0 && std::size_t(editingCurrentPoint) < labArray.size()) {
    const CGPoint p = position(labArray[std::size_t(editingCurrentPoint)]);
    // dy is in view units: with a plot height of 400, a dy of 4 changes L* by 1.
    activePoint = {p.x, p.y + dy};
    setMeasuredL(editingCurrentPoint, activePoint.y);
  }
  needsDisplay();
}

}  // namespace app
