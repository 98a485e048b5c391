/*
 * Places sizes inside a target rectangle, either in rows at their own size or in the evenly
 * divided grid that gives the images the most area. Both packers read per-item insets through
 * insetsFor and keep the input order, so a result's index is also the index of its size. With y
 * up, rows are laid by subtracting from the target's top edge, and a rectangle's y is its lower
 * edge.
 */
#include "VelinorApp/Sheets/PlacementGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double tolerance = 0.01;

double nonNegative(double v) { return v > 0 ? v : 0; }  // NaN fails the test too

MarginInsets insetsFor(const std::optional<std::vector<MarginInsets>>& margins, std::size_t i) {
  if (!margins || i >= margins->size()) return {};
  const MarginInsets& m = (*margins)[i];
  return {nonNegative(m.top), nonNegative(m.left), nonNegative(m.bottom), nonNegative(m.right)};
}

}  // namespace

Rect aspectFitRect(const Size& size, const Rect& container) {
  if (!(size.width > 0 && size.height > 0)) return container;
  // The smaller ratio decides, so neither side overflows: 200 × 100 in a 100 × 100 container
  // scales by min(1, 0.5) to 100 × 50, with 25 points left above and below.
  const double scale = std::min(container.height / size.height, container.width / size.width);
  const double width = size.width * scale, height = size.height * scale;
  return {container.minX() + (container.width - width) * 0.5, container.minY() + (container.height - height) * 0.5,
          width, height};
}

FlowPackResult flowPack(const std::vector<Size>& sizes, const Rect& target, double gutter,
                        const std::optional<std::vector<MarginInsets>>& margins) {
  FlowPackResult result;
  // Each slot starts out absent, so every early exit or skipped item still leaves one entry per
  // size.
  result.rects.assign(sizes.size(), std::nullopt);
  if (!(target.width > 0) || !(target.height > 0)) return result;
  double cursorX = target.minX();
  double rowTop = target.maxY();
  double rowHeight = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double w = sizes[i].width, h = sizes[i].height;
    if (!(w > 0) || !(h > 0)) continue;
    const MarginInsets in = insetsFor(margins, i);
    const double availableWidth = target.width - in.left - in.right;
    const double availableHeight = target.height - in.top - in.bottom;
    // Measured against the whole target, not the room left, so a misfit is an item that would fail
    // even on an empty sheet.
    if (availableWidth < 1 || availableHeight < 1 || availableWidth + tolerance < w ||
        availableHeight + tolerance < h) {
      result.misfits.push_back(i);
      continue;
    }
    const double outerWidth = in.left + w + in.right;
    const double outerHeight = in.top + h + in.bottom;
    double x0 = cursorX, topEdge = rowTop, heightSoFar = rowHeight;
    // Wraps only when the row already holds something. With a width of 100 and a gutter of 10,
    // items 40 wide start at 0 and 50; the third would end at 140 and moves to a new row.
    if (cursorX > target.minX() && target.maxX() + tolerance < cursorX + outerWidth) {
      x0 = target.minX();
      topEdge = rowTop - rowHeight - gutter;
      heightSoFar = 0;
    }
    // The row state is committed only once an item is placed. One that finds no height left
    // changes nothing, so a smaller item after it can still use the current row.
    if (topEdge - outerHeight >= target.minY() - tolerance) {
      result.rects[i] = Rect{x0 + in.left, topEdge - in.top - h, w, h};
      rowTop = topEdge;
      rowHeight = std::max(heightSoFar, outerHeight);
      cursorX = x0 + outerWidth + gutter;
    }
  }
  return result;
}

std::vector<Rect> gridPack(const std::vector<Size>& sizes, const Rect& target, double gutter,
                           const std::optional<std::vector<MarginInsets>>& margins) {
  const std::size_t n = sizes.size();
  if (n == 0) return {};
  std::vector<Rect> best;
  double bestScore = 0;
  bool found = false;
  std::vector<Rect> rects(n);
  for (std::size_t r = 1; r <= n; ++r) {
    const std::size_t c = (n + r - 1) / r;
    // Skips row counts that would leave the last row empty: 5 items in 4 rows give 2 columns, and
    // 3 × 2 = 6 already holds them all.
    if ((r - 1) * c >= n) continue;
    if (c == 0 || !(target.width > 0) || !(target.height > 0)) continue;
    const double cellWidth = (target.width - static_cast<double>(c - 1) * gutter) / static_cast<double>(c);
    const double cellHeight = (target.height - static_cast<double>(r - 1) * gutter) / static_cast<double>(r);
    if (!(cellWidth > 0) || !(cellHeight > 0)) continue;
    double score = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const auto column = static_cast<double>(j % c), row = static_cast<double>(j / c);
      Rect cell{target.minX() + column * (cellWidth + gutter), target.maxY() - (row + 1) * cellHeight - row * gutter,
                cellWidth, cellHeight};
      if (margins && j < margins->size()) {
        const MarginInsets in = insetsFor(margins, j);
        const Rect inner{cell.x + in.left, cell.y + in.bottom, cell.width - in.left - in.right,
                         cell.height - in.top - in.bottom};
        // Insets that would leave less than 1 point either way are dropped, and the image gets the
        // whole cell.
        if (inner.width >= 1 && inner.height >= 1) cell = inner;
      }
      // A size without a positive width and height fills its cell and counts towards the score at
      // that area.
      rects[j] = sizes[j].width > 0 && sizes[j].height > 0 ? aspectFitRect(sizes[j], cell) : cell;
      score += rects[j].width * rects[j].height;
    }
    if (!found || score > bestScore) {
      best = rects;
      bestScore = score;
      found = true;
    }
  }
  return best;
}

}  // namespace app
