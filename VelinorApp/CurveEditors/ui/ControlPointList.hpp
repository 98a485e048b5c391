#pragma once
// Point-list rules the two control-point editors share.
#include <QPointF>

#include <algorithm>
#include <vector>

namespace app::controlpoints {

// One pass from the left: a point with the x of the one before it goes (a run
// of three equal x keeps two).
inline void removeRepeatedX(std::vector<QPointF>& points) {
  std::vector<QPointF> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    kept.push_back(points[i]);
    if (i + 1 < points.size() && points[i + 1].x() == points[i].x()) ++i;
  }
  points = std::move(kept);
}

// Appended, sorted by x (equal x keep their order), repeats removed.
inline void insert(std::vector<QPointF>& points, QPointF point) {
  points.push_back(point);
  std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
  removeRepeatedX(points);
}

// Tab: the next point, or the first after the last (or beyond). Shift-Tab:
// the previous, or the last from the first. `count` must be above 0.
inline int steppedIndex(int index, int count, bool back) {
  if (back) return index <= 0 ? count - 1 : std::min(index, count) - 1;
  return index + 1 >= count ? 0 : index + 1;
}

}  // namespace app::controlpoints
