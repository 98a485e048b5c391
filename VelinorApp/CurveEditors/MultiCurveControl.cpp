/*
 * Holds three sets of control points with their sampled curves and edits the set that
 * activeCurveSet names. Gestures find a point through currentIndex, change a copy of the list and
 * store it back, while activePoint mirrors the selected point for display. Points and curves are
 * separate state: moving a point leaves the stored curve alone until updateOutputCurve samples it,
 * and reportCurves sends whatever is stored at that moment. The edits rely on each list ascending
 * in x.
 */
#include "VelinorApp/CurveEditors/MultiCurveControl.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kStep = 1.0 / 256;
// In view units: an inner point between neighbours at 100 and 200 can be moved within 105 ... 195.
constexpr double kMinimumGap = 5;

// The first set starts at full height and the others at 0, so the normalised blend begins as 1, 0,
// 0.
double heightPercentOf(CurveSet set) { return set == CurveSet::c1 ? 100 : 0; }

}  // namespace

std::optional<CurveSet> curveSetFromRawValue(int rawValue) {
  // The range is checked before the cast because the switches below know just these three values.
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return CurveSet(rawValue);
}

// The bounds are set in the initialiser list because makeDefaultControlPoints reads them.
MultiCurveControl::MultiCurveControl(double width, double height) : boundsWidth(width), boundsHeight(height) {
  controlPointsC1 = makeDefaultControlPoints(defaultControlPoints, 100);
  controlPointsC2 = makeDefaultControlPoints(defaultControlPoints, 0);
  controlPointsC3 = makeDefaultControlPoints(defaultControlPoints, 0);
  outputCurveC1.assign(256, 100);
  outputCurveC2.assign(256, 0);
  outputCurveC3.assign(256, 0);
}

std::vector<CGPoint> MultiCurveControl::makeDefaultControlPoints(int count, double heightPercent) const {
  std::vector<CGPoint> result;
  // A count of 1 would divide by zero below. Five points over a width of 400 stand at 0, 100, 200,
  // 300 and 400.
  if (count < 2) return result;
  for (int i = 0; i < count; ++i)
    result.push_back({boundsWidth * i / (count - 1), boundsHeight * heightPercent / 100});
  return result;
}

std::vector<CGPoint>& MultiCurveControl::points(CurveSet set) {
  switch (set) {
    case CurveSet::c1: return controlPointsC1;
    case CurveSet::c2: return controlPointsC2;
    case CurveSet::c3: return controlPointsC3;
  }
  return controlPointsC1;
}

const std::vector<CGPoint>& MultiCurveControl::controlPoints(CurveSet set) const {
  // points() only picks a member and changes nothing, and the reference goes out as const again.
  return const_cast<MultiCurveControl*>(this)->points(set);
}

const std::vector<double>& MultiCurveControl::outputCurve(CurveSet set) const {
  switch (set) {
    case CurveSet::c1: return outputCurveC1;
    case CurveSet::c2: return outputCurveC2;
    case CurveSet::c3: return outputCurveC3;
  }
  return outputCurveC1;
}

// A reference obtained from activeControlPoints() names this same vector, so it shows the new list
// after the call, and references to its old elements must not be used any more.
void MultiCurveControl::setActiveControlPoints(std::vector<CGPoint> list) { points(activeCurveSet) = std::move(list); }

void MultiCurveControl::setActiveOutputCurve(std::vector<double> curve) {
  switch (activeCurveSet) {
    case CurveSet::c1: outputCurveC1 = std::move(curve); break;
    case CurveSet::c2: outputCurveC2 = std::move(curve); break;
    case CurveSet::c3: outputCurveC3 = std::move(curve); break;
  }
}

bool MultiCurveControl::activeIndexValid() const {
  // currentIndex and the point lists are public and can change separately, so the index is checked
  // before it is used.
  return currentIndex >= 0 && std::size_t(currentIndex) < activeControlPoints().size();
}

void MultiCurveControl::showValues() {
  if (auto owner = delegate.lock()) {
    // Reads activePoint and not the list, so callers update activePoint first.
    owner->showInputValue(activePoint.x / boundsWidth * 100);
    owner->showOutputValue(activePoint.y / boundsHeight * 100);
  }
}

void MultiCurveControl::flattenActiveCurve() {
  if (!activeIndexValid()) return;
  auto list = activeControlPoints();
  const double y = list[std::size_t(currentIndex)].y;
  for (auto& p : list) p.y = y;
  setActiveControlPoints(std::move(list));
  needsDisplay();
  // Sends the curves as stored; the flattened one follows once updateOutputCurve has sampled the
  // new points.
  reportCurves();
}

void MultiCurveControl::selectCurveSet(CurveSet set) {
  activeCurveSet = set;
  // The old index may lie outside the new set's list, so the selection restarts at its first
  // point.
  currentIndex = 0;
  if (!activeControlPoints().empty()) activePoint = activeControlPoints().front();
  needsDisplay();
  reportCurves();
}

void MultiCurveControl::setActivePointInput(double fraction) {
  const auto& list = activeControlPoints();
  // End points keep their x; refusing them also guarantees that i - 1 and i + 1 exist below.
  if (currentIndex <= 0 || std::size_t(currentIndex) + 1 >= list.size()) return;
  const std::size_t i = std::size_t(currentIndex);
  const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  double x = f * boundsWidth;
  x = std::min(x, list[i + 1].x - kMinimumGap);
  x = std::max(x, list[i - 1].x + kMinimumGap);
  auto updated = list;
  updated[i].x = x;
  activePoint = updated[i];
  setActiveControlPoints(std::move(updated));
  showValues();
  needsDisplay();
}

void MultiCurveControl::setActivePointOutput(double fraction) {
  if (!activeIndexValid()) return;
  const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
  const double y = f * boundsHeight;
  auto list = activeControlPoints();
  // With scaleAll the curve moves as one level line, so every point takes the new height.
  if (scaleAll) {
    for (auto& p : list) p.y = y;
  } else {
    list[std::size_t(currentIndex)].y = y;
  }
  activePoint = {list[std::size_t(currentIndex)].x, y};
  setActiveControlPoints(std::move(list));
  if (auto owner = delegate.lock()) {
    owner->showInputValue(activePoint.x / boundsWidth * 100);
    // Taken from f and not divided back from y, so the owner sees the entered fraction without a
    // round trip through the height.
    owner->showOutputValue(f * 100);
  }
  needsDisplay();
}

std::optional<std::pair<double, double>> MultiCurveControl::activePointFraction() const {
  if (!activeIndexValid()) return std::nullopt;
  const CGPoint p = activeControlPoints()[std::size_t(currentIndex)];
  return std::make_pair(p.x / boundsWidth, p.y / boundsHeight);
}

void MultiCurveControl::resetCurveSet(CurveSet set) {
  points(set) = makeDefaultControlPoints(defaultControlPoints, heightPercentOf(set));
  // currentIndex and activePoint belong to the active set, so resetting another set must leave
  // them alone.
  if (set != activeCurveSet) return;
  currentIndex = 0;
  activePoint = activeControlPoints().front();
  needsDisplay();
  reportCurves();
}

void MultiCurveControl::updateOutputCurve() {
  std::vector<double> xs, ys;
  for (const CGPoint& p : activeControlPoints()) {
    // Fractions make the curve independent of the view size: in bounds of 400 by 200, the point
    // (100, 50) becomes (0.25, 0.25). Both bounds must be above zero.
    xs.push_back(p.x / boundsWidth);
    ys.push_back(p.y / boundsHeight);
  }
  // Stored before the report, which reads the stored curves.
  setActiveOutputCurve(outputCurve(xs, ys));
  reportCurves();
}

std::vector<double> MultiCurveControl::outputCurve(const std::vector<double>& xs, const std::vector<double>& ys) const {
  // With scaleAll no fit is made: the curve is level at the first point's height.
  if (scaleAll) return std::vector<double>(256, ys.empty() ? 0.0 : ys.front());
  if (xs.size() < 2 || xs.size() != ys.size()) return std::vector<double>(256, ys.empty() ? 0.0 : ys.front());
  if (xs.size() == 2) {
    // The Bezier builder needs three points; two are drawn as a straight
    // line, so the curve is that line.
    return FWInterpolateD::resample(normalizedToUnitRange(xs), ys, kStep, "Linear");
  }
  const FWBezierCurveD bezier(xs, ys);
  // Where the fit yields no curve, a level one at the first point's height stands in, so the owner
  // still gets 256 values.
  if (!bezier.outputXArray || !bezier.outputYArray || bezier.outputXArray->empty())
    return std::vector<double>(256, ys.front());
  return FWInterpolateD::resample(normalizedToUnitRange(*bezier.outputXArray), *bezier.outputYArray, kStep, "Linear");
}

void MultiCurveControl::reportCurves() {
  // The lock is held through the callback, so the owner cannot be destroyed in the middle of it;
  // without an owner the weights are not worked out at all.
  auto owner = delegate.lock();
  if (!owner) return;
  if (additiveMode) {
    owner->multiCurveControlDidChange(outputCurveC1, outputCurveC2, outputCurveC3);
  } else {
    const auto weights = normalizedWeights();
    owner->multiCurveControlDidChange(weights[0], weights[1], weights[2]);
  }
}

std::array<std::vector<double>, 3> MultiCurveControl::normalizedWeights() const {
  std::array<std::vector<double>, 3> result;
  for (auto& w : result) w.resize(256);
  // setActiveOutputCurve takes a curve of any length, so steps past the end of a short one count
  // as 0.
  const auto at = [](const std::vector<double>& curve, std::size_t i) { return i < curve.size() ? curve[i] : 0.0; };
  for (std::size_t i = 0; i < 256; ++i) {
    const double a = at(outputCurveC1, i), b = at(outputCurveC2, i), c = at(outputCurveC3, i);
    const double s = a + b + c;
    // Values of 0.8, 0.4 and 0.4 sum to 1.6 and become 0.5, 0.25 and 0.25.
    if (s > 0) {
      result[0][i] = a / s;
      result[1][i] = b / s;
      result[2][i] = c / s;
    } else {
      // Without a positive sum there is nothing to divide by, so the first curve takes the whole
      // weight and the three still sum to 1.
      result[0][i] = 1;
      result[1][i] = 0;
      result[2][i] = 0;
    }
  }
  return result;
}

std::optional<int> MultiCurveControl::hitTest(CGPoint location) const {
  const auto& list = activeControlPoints();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The first point within the radius wins, even if a later one is nearer.
    if (std::hypot(list[i].x - location.x, list[i].y - location.y) <= hitTestRadius) return int(i);
  }
  return std::nullopt;
}

void MultiCurveControl::addPoint(CGPoint location) {
  // With nine points the list is full. The hit test is used as a yes or no here, so a hit on index
  // 0 counts too.
  if (activeControlPoints().size() > std::size_t(maxControlPoints - 1) || hitTest(location)) return;
  auto list = activeControlPoints();
  list.push_back(location);
  // The new point was appended last and the sort is stable, so an existing point with the same x
  // stays ahead of it and is the one kept below.
  std::stable_sort(list.begin(), list.end(), [](const CGPoint& a, const CGPoint& b) { return a.x < b.x; });
  std::vector<CGPoint> kept;
  for (const CGPoint& p : list) {
    // Of two points within 0.5 in x the left one stays, whatever their heights: with one at 100, a
    // new point at 100.3 is dropped.
    if (!kept.empty() && std::fabs(p.x - kept.back().x) <= 0.5) continue;
    kept.push_back(p);
  }
  setActiveControlPoints(kept);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Sorting may have moved the new point, so it is found again by position. If it was dropped
    // above, nothing matches and the selection stays.
    if (std::fabs(kept[i].x - location.x) < 1 && std::fabs(kept[i].y - location.y) < 1) {
      currentIndex = int(i);
      activePoint = kept[i];
      showValues();
      break;
    }
  }
}

void MultiCurveControl::deletePoint(int index) {
  const auto& list = activeControlPoints();
  const int count = int(list.size());
  // The end points and the last two points cannot be deleted.
  if (count <= minControlPoints || index <= 0 || index >= count - 1) return;
  auto updated = list;
  updated.erase(updated.begin() + index);
  setActiveControlPoints(std::move(updated));
  // With five points and currentIndex 4, deleting an inner point leaves four, so the index drops
  // to 3. If the selected point itself goes, the same index now names the one that followed it.
  if (std::size_t(currentIndex) >= activeControlPoints().size()) currentIndex = int(activeControlPoints().size()) - 1;
  if (currentIndex < 0) currentIndex = 0;
  activePoint = activeControlPoints()[std::size_t(currentIndex)];
  showValues();
}

void MultiCurveControl::movePoint(int index, CGPoint location) {
  const auto& list = activeControlPoints();
  if (index < 0 || std::size_t(index) >= list.size()) return;
  const std::size_t i = std::size_t(index);
  const double y = std::clamp(location.y, 0.0, boundsHeight);
  auto updated = list;
  // Only heights change here; each point keeps its x.
  if (scaleAll) {
    for (auto& p : updated) p.y = y;
  } else {
    double x;
    // The ends are pinned to the left and right edges, so a drag changes only their height and the
    // curve keeps spanning the full width.
    if (i == 0) {
      x = 0;
    } else if (i + 1 == updated.size()) {
      x = boundsWidth;
    } else {
      x = std::clamp(location.x, 0.0, boundsWidth);
      x = std::min(x, updated[i + 1].x - kMinimumGap);
      x = std::max(x, updated[i - 1].x + kMinimumGap);
    }
    updated[i] = {x, y};
  }
  // Copied before the list is moved away on the next line.
  activePoint = updated[i];
  setActiveControlPoints(std::move(updated));
  showValues();
}

void MultiCurveControl::nudgeActivePoint(double dx, double dy) {
  if (!activeIndexValid()) return;
  const CGPoint p = activeControlPoints()[std::size_t(currentIndex)];
  movePoint(currentIndex, {p.x + dx, p.y + dy});
  needsDisplay();
}

void MultiCurveControl::mouseDown(CGPoint location) {
  const auto hit = hitTest(location);
  // A miss keeps the selection, so a drag that follows still moves the point selected before.
  if (!hit) return;
  currentIndex = *hit;
  activePoint = activeControlPoints()[std::size_t(*hit)];
  showValues();
  needsDisplay();
}

void MultiCurveControl::mouseDragged(CGPoint location) {
  if (!activeIndexValid()) return;
  // While dragging, a point stops at the edge; whether it is deleted is decided at mouseUp.
  movePoint(currentIndex, {std::clamp(location.x, 0.0, boundsWidth), std::clamp(location.y, 0.0, boundsHeight)});
  needsDisplay();
}

void MultiCurveControl::mouseUp(CGPoint location) {
  // The right and top edges already count as outside: a release at exactly boundsWidth goes to
  // deletePoint, which refuses end points.
  const bool inside = location.x >= 0 && location.x < boundsWidth && location.y >= 0 && location.y < boundsHeight;
  if (inside)
    movePoint(currentIndex, location);
  else
    deletePoint(currentIndex);
  needsDisplay();
}

void MultiCurveControl::rightMouseUp(CGPoint location) {
  addPoint(location);
  needsDisplay();
}

void MultiCurveControl::tabToPoint(bool backwards) {
  const int count = int(activeControlPoints().size());
  if (count == 0) return;
  // Wraps at both ends: with five points, forward from 4 gives 0 and backward from 0 gives 4.
  if (backwards)
    currentIndex = currentIndex <= 0 || currentIndex > count ? count - 1 : currentIndex - 1;
  else
    currentIndex = currentIndex + 1 >= count || currentIndex < 0 ? 0 : currentIndex + 1;
  activePoint = activeControlPoints()[std::size_t(currentIndex)];
  showValues();
  needsDisplay();
}

void MultiCurveControl::deleteActivePoint() {
  deletePoint(currentIndex);
  // Asked for even when deletePoint refused and nothing changed.
  needsDisplay();
}

}  // namespace app
