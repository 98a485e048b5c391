#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/image/Rect.hpp"

namespace app {

// The rows × columns grid laid over a drawn rectangle of a scanned chart.
struct ChartGrid {
  int rows = 0;
  int columns = 0;

  // The most cells a grid may have: every cell is sampled and marked on the
  // main thread, and far larger grids exhaust memory or freeze the window.
  static constexpr int maximumCells = 10000;
  // The alert's text for a grid over that size.
  static std::string tooManyCellsText();

  // Both counts at least 1 and their product at most `maximumCells`; none
  // otherwise.
  static std::optional<ChartGrid> fromCounts(long long rows, long long columns);
  // Whole numbers of at least 1 whose product exceeds `maximumCells`.
  static bool exceedsMaximum(long long rows, long long columns);
  // The dialog's two fields; none unless both are whole numbers that
  // `fromCounts` takes.
  static std::optional<ChartGrid> fromTexts(const std::string& rows, const std::string& columns);
  static bool textsExceedMaximum(const std::string& rows, const std::string& columns);
  int totalSamples() const { return rows * columns; }

  // The sample box of every cell, top row first, left to right: the middle
  // half of the cell in both directions (image pixels, y up).
  std::vector<platform::Rect> sampleBoxes(const platform::Rect& area) const;
};

// The Lab list's default save name: the scan's stem, "-SMT-" and the grid's
// cell count (0 before any grid).
std::string measurementFileName(const std::string& fileName, int totalSamples);

}  // namespace app
