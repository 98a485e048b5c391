#pragma once
// Placing rectangles on the paper: fitting a size with its aspect kept, and
// packing images in rows at their own sizes or in an even grid at the largest
// sizes that fit. Points, y up: rows fill from the target's top edge down.
#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace app {

// The largest rectangle of the size's aspect centred in the container; the
// container itself unless both sides of the size are above 0.
Rect aspectFitRect(const Size& size, const Rect& container);

struct FlowPackResult {
  // One per input size, in order; absent when the item was not placed.
  std::vector<std::optional<Rect>> rects;
  // Items larger than the target at their size, in increasing order. Absent
  // entries not listed here ran out of room.
  std::vector<std::size_t> misfits;
};

// Rows from the top left, each item at its size with its insets around it
// (a missing inset set is none; negative or NaN insets count as 0), 0.01
// point of tolerance.
FlowPackResult flowPack(const std::vector<Size>& sizes, const Rect& target, double gutter,
                        const std::optional<std::vector<MarginInsets>>& margins = std::nullopt);

// The grid of r rows and ⌈n / r⌉ columns whose aspect-fitted images cover the
// most area (fewer rows on a tie); one rectangle per size, or none at all when
// no grid works.
std::vector<Rect> gridPack(const std::vector<Size>& sizes, const Rect& target, double gutter,
                           const std::optional<std::vector<MarginInsets>>& margins = std::nullopt);

}  // namespace app
