/*
 * Turns the row and column counts of a chart grid, given as numbers or as typed text, into a
 * checked `ChartGrid`, and lays out the box to sample in each cell. Text goes through
 * `parseCounts` and then the same numeric checks as plain counts. `fromTexts` gives none both for
 * unusable input and for a grid that is too large; `textsExceedMaximum` tells the two apart, so
 * that `tooManyCellsText` can be shown for the second.
 */
#include "VelinorApp/ScannedTarget/ChartGrid.hpp"

#include <utility>

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace app {

std::string ChartGrid::tooManyCellsText() {
  return "A chart grid can have at most " + std::to_string(maximumCells) +
         " patches. Enter fewer rows or columns.";
}

// Each count is compared with the limit before the two are multiplied, so the product is at most
// 10000 × 10000 and cannot overflow. Counts below 1 give false here: they are invalid, not too
// large.
bool ChartGrid::exceedsMaximum(long long rows, long long columns) {
  return rows >= 1 && columns >= 1 && (rows > maximumCells || columns > maximumCells || rows * columns > maximumCells);
}

std::optional<ChartGrid> ChartGrid::fromCounts(long long rows, long long columns) {
  // The limit check also makes the narrowing to int below lossless.
  if (rows < 1 || columns < 1 || exceedsMaximum(rows, columns)) return std::nullopt;
  return ChartGrid{static_cast<int>(rows), static_cast<int>(columns)};
}

namespace {
std::optional<std::pair<long long, long long>> parseCounts(const std::string& rows, const std::string& columns) {
  const auto r = platform::parseInteger(platform::trimWhitespaceAndNewlines(rows));
  const auto c = platform::parseInteger(platform::trimWhitespaceAndNewlines(columns));
  if (!r || !c) return std::nullopt;
  return std::pair<long long, long long>{*r, *c};
}
}  // namespace

std::optional<ChartGrid> ChartGrid::fromTexts(const std::string& rows, const std::string& columns) {
  const auto counts = parseCounts(rows, columns);
  if (!counts) return std::nullopt;
  return fromCounts(counts->first, counts->second);
}

bool ChartGrid::textsExceedMaximum(const std::string& rows, const std::string& columns) {
  const auto counts = parseCounts(rows, columns);
  return counts && exceedsMaximum(counts->first, counts->second);
}

std::vector<platform::Rect> ChartGrid::sampleBoxes(const platform::Rect& area) const {
  std::vector<platform::Rect> boxes;
  // The fields are public and start at 0, so a grid not made by `fromCounts` can get here; the
  // divisions below need both counts positive.
  if (rows < 1 || columns < 1) return boxes;
  const double cw = area.width / columns, ch = area.height / rows;
  const double x0 = area.x + 0.25 * cw;
  // Starts at the top row, since y points up and rows are listed from the top. With y 0, height
  // 100 and 2 rows, `ch` is 50: the first row's boxes start at 12.5 + 50 = 62.5, the second's at
  // 12.5.
  double y = area.y + 0.25 * ch + (rows - 1) * ch;
  boxes.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (int r = 0; r < rows; ++r) {
    double x = x0;
    for (int c = 0; c < columns; ++c) {
      boxes.push_back({x, y, 0.5 * cw, 0.5 * ch});
      x += cw;
    }
    y -= ch;
  }
  return boxes;
}

std::string measurementFileName(const std::string& fileName, int totalSamples) {
  return fileName + "-SMT-" + std::to_string(totalSamples);
}

}  // namespace app
