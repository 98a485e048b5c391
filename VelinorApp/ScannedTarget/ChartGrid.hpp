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

  // Both counts at least 1 and their product an int; none otherwise.
  static std::optional<ChartGrid> fromCounts(long long rows, long long columns);
  // The dialog's two fields; none unless both are whole numbers that
  // `fromCounts` takes.
  static std::optional<ChartGrid> fromTexts(const std::string& rows, const std::string& columns);
  int totalSamples() const { return rows * columns; }

  // The sample box of every cell, top row first, left to right: the middle
  // half of the cell in both directions (image pixels, y up).
  std::vector<platform::Rect> sampleBoxes(const platform::Rect& area) const;
};

// The Lab list's default save name: the scan's stem, "-SMT-" and the grid's
// cell count (0 before any grid).
std::string measurementFileName(const std::string& fileName, int totalSamples);

}  // namespace app
