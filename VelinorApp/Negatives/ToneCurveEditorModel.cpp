/*
 * Keeps a five-point tone curve as parallel lists of inputs and outputs and lets it be edited by
 * mouse or by typed values. A press picks the nearest point and starts a drag; each drag step
 * converts the view location to unit coordinates and moves that point until the release ends the
 * drag. Edits pass their input through limitedInput and end in changed, which sends the whole
 * point list to onChange. Replacing the points with setPoints sends nothing.
 */
#include "VelinorApp/Negatives/ToneCurveEditorModel.hpp"

#include "VelinorApp/Negatives/ImageEditCube.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const std::vector<double> diagonal{0, 0.25, 0.5, 0.75, 1};

double clamp01(double v) {
  // Written as a negated test so that NaN becomes 0 too.
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

}  // namespace

ToneCurveEditorModel::ToneCurveEditorModel() : xs(diagonal), ys(diagonal) {}

std::vector<Point> ToneCurveEditorModel::points() const {
  std::vector<Point> result;
  const std::size_t n = std::min(xs.size(), ys.size());
  for (std::size_t i = 0; i < n; ++i) result.push_back({xs[i], ys[i]});
  return result;
}

bool ToneCurveEditorModel::isIdentity() const {
  for (const Point& p : points())
    if (!(std::fabs(p.x - p.y) < 0.0001)) return false;
  return true;
}

void ToneCurveEditorModel::setPoints(const std::optional<std::vector<Point>>& given) {
  if (!given || given->size() != 5) {
    xs = diagonal;
    ys = diagonal;
    return;
  }
  std::vector<Point> sorted = *given;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  xs.clear();
  ys.clear();
  for (const Point& p : sorted) {
    xs.push_back(clamp01(p.x));
    ys.push_back(clamp01(p.y));
  }
  // Forced after sorting, so the lowest input becomes 0 and the highest 1: inputs 0.1, 0.3, 0.5,
  // 0.7, 0.9 end as 0, 0.3, 0.5, 0.7, 1, with the outputs untouched.
  xs.front() = 0;
  xs.back() = 1;
}

std::optional<Point> ToneCurveEditorModel::selectedValue() const {
  if (!selectedIndex || *selectedIndex < 0 || static_cast<std::size_t>(*selectedIndex) >= points().size())
    return std::nullopt;
  return points()[static_cast<std::size_t>(*selectedIndex)];
}

double ToneCurveEditorModel::limitedInput(int i, double u) const {
  const auto n = static_cast<int>(xs.size());
  // The first and last points return their stored input whatever is asked, so an edit can only
  // change their output.
  if (i <= 0 || i >= n - 1) return xs[static_cast<std::size_t>(i)];
  const auto k = static_cast<std::size_t>(i);
  // With neighbours at 0.25 and 0.75 and a gap of 0.02, a request of 0.9 gives 0.73 and one of 0.1
  // gives 0.27.
  return std::min(xs[k + 1] - minXGap, std::max(u, xs[k - 1] + minXGap));
}

void ToneCurveEditorModel::setSelectedValue(std::optional<double> x, std::optional<double> y) {
  if (!selectedValue()) return;
  const int i = *selectedIndex;
  const auto k = static_cast<std::size_t>(i);
  if (x && std::isfinite(*x)) xs[k] = limitedInput(i, *x);
  if (y && std::isfinite(*y)) ys[k] = clamp01(*y);
  changed();
}

Rect ToneCurveEditorModel::plotRect(const Rect& b) const {
  return {b.x + pad, b.y + pad, b.width - 2 * pad, b.height - 2 * pad};
}

Point ToneCurveEditorModel::unitPoint(Point location, const Rect& bounds) const {
  const Rect r = plotRect(bounds);
  if (!(r.width > 0) || !(r.height > 0)) return {0, 0};
  // In bounds 224 wide at x 0 with a pad of 12, the plot is 200 wide, so x 62 becomes 0.25;
  // locations outside the plot are clamped to its edge.
  return {clamp01((location.x - r.x) / r.width), clamp01((location.y - r.y) / r.height)};
}

Point ToneCurveEditorModel::drawnCenter(int index, const Rect& bounds) const {
  const Rect r = plotRect(bounds);
  const auto k = static_cast<std::size_t>(index);
  return {r.x + r.width * xs[k], r.y + r.height * ys[k]};
}

std::vector<Point> ToneCurveEditorModel::curvePolyline(const Rect& bounds) const {
  const Rect r = plotRect(bounds);
  const auto p = points();
  std::vector<Point> line;
  line.reserve(curveSamples + 1);
  for (int i = 0; i <= curveSamples; ++i) {
    const double x = static_cast<double>(i) / curveSamples;
    line.push_back({r.x + r.width * x, r.y + r.height * toneCurveValue(p, x)});
  }
  return line;
}

void ToneCurveEditorModel::move(int i, Point unit) {
  const auto k = static_cast<std::size_t>(i);
  xs[k] = limitedInput(i, unit.x);
  ys[k] = unit.y;
  changed();
}

void ToneCurveEditorModel::changed() {
  if (onChange) onChange(points());
}

bool ToneCurveEditorModel::mouseDown(Point location, const Rect& bounds) {
  const auto n = static_cast<int>(points().size());
  if (n == 0) return false;
  int nearest = 0;
  double best = INFINITY;
  for (int i = 0; i < n; ++i) {
    const Point c = drawnCenter(i, bounds);
    const double d = std::hypot(location.x - c.x, location.y - c.y);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  if (!(best < hitDistance)) return false;
  const bool newSelection = selectedIndex != nearest;
  selectedIndex = nearest;
  // The selection is reported before the move below reports new points, and only when it differs
  // from the previous one.
  if (newSelection && onSelectionChange) onSelectionChange(nearest);
  dragIndex = nearest;
  move(nearest, unitPoint(location, bounds));
  return true;
}

bool ToneCurveEditorModel::mouseDragged(Point location, const Rect& bounds) {
  if (!dragIndex) return false;
  move(*dragIndex, unitPoint(location, bounds));
  return true;
}

bool ToneCurveEditorModel::mouseUp() {
  if (!dragIndex) return false;
  dragIndex.reset();
  // The points are sent once more on release, even when nothing moved since the last report.
  changed();
  return true;
}

}  // namespace app
